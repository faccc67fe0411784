/*
 * Demultiplexes a media file and decodes its best picture and sound streams into one result
 * structure. Packets go to the decoder of their stream, which is emptied after each packet;
 * pictures are counted and converted to RGB on request, sound is converted to 16-bit stereo and
 * appended. At the end of the file both decoders are flushed for the frames they still hold. The
 * first failure stops the work and leaves its message in the result, beside whatever was decoded
 * before it.
 */
#include "video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// Owns the FFmpeg objects of one decoding and frees them on every way out; the result and the set
// of wanted frames are references and must outlive it. One frame and one packet are reused
// throughout.
struct Decoding {
    DecodedVideo& out;
    const std::set<uint32_t>& kept;
    AVFormatContext* container = nullptr;
    AVCodecContext* codecs[2] = {};
    int streams[2] = {-1, -1};  // picture, sound
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;

    // Runs after early failures too, when some pointers are still null; these FFmpeg calls accept
    // that.
    ~Decoding()
    {
        swr_free(&resampler);
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codecs[0]);
        avcodec_free_context(&codecs[1]);
        avformat_close_input(&container);
    }

    // Returns false so that callers can report and leave in one statement. FFmpeg's own text is
    // added only for a nonzero code.
    bool fail(const std::string& what, int code = 0)
    {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        if (code)
            av_strerror(code, text, sizeof text);
        out.error = what + (code ? std::string(": ") + text : "");
        return false;
    }

    // A file without a stream of this type is no error: the index stays -1 and the codec null,
    // which the packet loop and the flush both test for. So a silent video or a GIF still decodes.
    bool openStream(int which, AVMediaType type)
    {
        const int index = av_find_best_stream(container, type, -1, -1, nullptr, 0);
        if (index < 0)
            return true;
        const AVCodecParameters* parameters = container->streams[index]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        if (!codec)
            return fail("no decoder");
        codecs[which] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(codecs[which], parameters);
        if (const int opened = avcodec_open2(codecs[which], codec, nullptr); opened < 0)
            return fail("cannot open the decoder", opened);
        streams[which] = index;
        (which == 0 ? out.videoCodec : out.soundCodec) = avcodec_get_name(parameters->codec_id);
        return true;
    }

    // Counts every picture but converts only those asked for, so index 0 is the first one decoded.
    // Size and pixel format are overwritten each time and end up describing the last picture.
    void keepPicture()
    {
        const uint32_t index = out.frames++;
        out.width = frame->width;
        out.height = frame->height;
        out.pixelFormat = av_get_pix_fmt_name(AVPixelFormat(frame->format));
        if (!kept.count(index))
            return;
        // The cached context is reused while size and format stay the same and replaced when they
        // change.
        scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                      frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr,
                                      nullptr);
        std::vector<uint8_t>& rgb = out.pictures[index];
        rgb.resize(size_t(frame->width) * size_t(frame->height) * 3);
        uint8_t* planes[1] = {rgb.data()};
        // Rows are packed without padding: a picture 560 pixels wide takes 1,680 bytes a row.
        const int strides[1] = {frame->width * 3};
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    }

    bool keepSound()
    {
        // The converter is made from the first sound frame, since its format, rate and layout are
        // known only then. The rate is kept; only the sample format and the channels change.
        if (!resampler) {
            out.soundRate = frame->sample_rate;
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, frame->sample_rate, &frame->ch_layout,
                                    AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
                swr_init(resampler) < 0)
                return fail("cannot convert the sound");
        }
        // Room is made for two values per sample, then cut to what the converter delivered: a
        // frame of 1,024 samples reserves 2,048 values.
        const size_t before = out.sound.size();
        out.sound.resize(before + size_t(frame->nb_samples) * 2);
        uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.sound.data() + before)};
        const int made = swr_convert(resampler, planes, frame->nb_samples,
                                     const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (made < 0)
            return fail("cannot convert the sound", made);
        out.sound.resize(before + size_t(made) * 2);
        return true;
    }

    // Takes frames until the decoder wants more input or has reached its end; one packet may yield
    // none or several. Emptying it completely lets it accept the next packet.
    bool drain(int which)
    {
        for (;;) {
            const int received = avcodec_receive_frame(codecs[which], frame);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received < 0)
                return fail("decoding", received);
            if (which == 0)
                keepPicture();
            else if (!keepSound())
                return false;
            av_frame_unref(frame);
        }
    }

    bool run(const std::string& path)
    {
        if (const int opened = avformat_open_input(&container, path.c_str(), nullptr, nullptr); opened < 0)
            return fail("cannot open " + path, opened);
        if (const int found = avformat_find_stream_info(container, nullptr); found < 0)
            return fail("no stream information", found);
        out.container = container->iformat->name;
        // FFmpeg counts the duration in microseconds, so 2,500,000 becomes 2.5 s; an unknown
        // duration is negative and becomes 0.
        out.durationSeconds = container->duration > 0 ? double(container->duration) / AV_TIME_BASE : 0.0;
        if (!openStream(0, AVMEDIA_TYPE_VIDEO) || !openStream(1, AVMEDIA_TYPE_AUDIO))
            return false;
        while (av_read_frame(container, packet) >= 0) {
            for (int which = 0; which < 2; ++which)
                if (packet->stream_index == streams[which] && codecs[which]) {
                    if (const int sent = avcodec_send_packet(codecs[which], packet); sent < 0)
                        return fail("decoding", sent);
                    if (!drain(which))
                        return false;
                }
            av_packet_unref(packet);
        }
        for (int which = 0; which < 2; ++which)
            if (codecs[which]) {
                // A null packet starts the flush. Without it, pictures held back for reordering
                // would be missing from the count.
                avcodec_send_packet(codecs[which], nullptr);
                if (!drain(which))
                    return false;
            }
        return true;
    }
};

}  // namespace

// The outcome of the run is not needed here, because a failure has already written its message
// into the result. The log level set first applies to the whole process.
DecodedVideo decodeVideo(const std::string& path, const std::set<uint32_t>& keptFrames)
{
    av_log_set_level(AV_LOG_ERROR);
    DecodedVideo video;
    Decoding decoding{video, keptFrames};
    decoding.run(path);
    return video;
}
