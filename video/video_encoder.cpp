// The encoder on FFmpeg's libraries: one stream of pictures, one of sound
// where the format has it, interleaved by the muxer.
#include "video/video_encoder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "video/gif_palette.h"
#include "video/yuv_picture.h"

namespace {

// What one format needs: the muxer and encoders by FFmpeg's names, the pixel and sample layouts
// they are fed, and the rate the sound is resampled to.
struct Choice {
    const char* muxer;
    const char* videoCodec;
    AVPixelFormat pixels;
    const char* soundCodec;  // null: no sound
    AVSampleFormat samples;
    int soundRate;
};

Choice choiceFor(VideoFormat format)
{
    switch (format) {
    case VideoFormat::Mp4: return {"mp4", "libx264", AV_PIX_FMT_YUV420P, "aac", AV_SAMPLE_FMT_FLTP, 44100};
    // Opus knows no 44.1 kHz: the song is resampled to 48 kHz for it alone.
    case VideoFormat::WebM: return {"webm", "libvpx-vp9", AV_PIX_FMT_YUV420P, "libopus", AV_SAMPLE_FMT_S16, 48000};
    case VideoFormat::Mkv: return {"matroska", "ffv1", AV_PIX_FMT_0RGB32, "flac", AV_SAMPLE_FMT_S16, 44100};
    // Leaves the switch for the return below it, so that every path of the function returns a
    // value.
    case VideoFormat::Gif: break;
    }
    return {"gif", "gif", AV_PIX_FMT_PAL8, nullptr, AV_SAMPLE_FMT_NONE, 0};
}

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Speed before size where the format allows: the show's pictures are flat
// cells, which even the fast settings keep sharp.
void setCodecOptions(VideoFormat format, AVDictionary** options)
{
    switch (format) {
    case VideoFormat::Mp4:
        av_dict_set(options, "preset", "veryfast", 0);
        av_dict_set(options, "crf", "18", 0);
        break;
    case VideoFormat::WebM:
        av_dict_set(options, "deadline", "realtime", 0);
        av_dict_set(options, "cpu-used", "8", 0);
        av_dict_set(options, "row-mt", "1", 0);
        av_dict_set(options, "crf", "30", 0);
        break;
    case VideoFormat::Mkv:
        // Slices let the encoder share a frame among its threads. The range
        // coder makes a quarter of the Rice coder's file (48 against 180 MB
        // for 10 s at 640 x 800) for half as much time again.
        av_dict_set(options, "level", "3", 0);
        // Slices need version 3 of FFV1, which the level above selects.
        av_dict_set(options, "slices", "4", 0);
        av_dict_set(options, "slicecrc", "0", 0);
        av_dict_set(options, "coder", "range_def", 0);
        av_dict_set(options, "context", "1", 0);
        break;
    case VideoFormat::Gif: break;
    }
}

}  // namespace

// Holds the FFmpeg objects of one file. Pointers stay null until open() makes their objects, so
// when open() throws halfway the destructor frees just what exists. The two streams belong to the
// container and are not freed by themselves.
struct VideoEncoder::Parts {
    VideoSettings settings;
    Choice choice{};
    // For messages only; the file itself is opened at settings.path.
    std::string path;
    AVFormatContext* container = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* soundFrame = nullptr;
    AVPacket* packet = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    // Also the next picture's timestamp, as the video time base is one frame.
    int64_t picturesSent = 0;
    // Counted at the codec's sample rate, after resampling, and used as the timestamp of the next
    // sound frame.
    int64_t samplesSent = 0;
    bool headerWritten = false;
    GifPalette palette;
    std::vector<uint8_t> converted[2];  // the resampler's output, a plane each where planar

    // FFmpeg's free functions accept null. avformat_free_context() does not close the file, so
    // that comes first; after a completed finish() pb is already null and is not closed twice.
    ~Parts()
    {
        av_audio_fifo_free(fifo);
        swr_free(&resampler);
        av_packet_free(&packet);
        av_frame_free(&soundFrame);
        av_frame_free(&picture);
        avcodec_free_context(&sound);
        avcodec_free_context(&video);
        if (container) {
            if (container->pb)
                avio_closep(&container->pb);
            avformat_free_context(container);
        }
    }

    // A code of 0 means FFmpeg gave no error of its own, so no text of it is added.
    [[noreturn]] void fail(const std::string& what, int code) const
    {
        throw std::runtime_error("cannot write " + path + ": " + what + (code ? ": " + errorText(code) : ""));
    }
    // FFmpeg reports errors as negative numbers; zero and positive results, such as sample counts,
    // pass.
    void check(int code, const char* what) const
    {
        if (code < 0)
            fail(what, code);
    }

    // Opens an encoder and adds its stream to the container. The order matters: configure() and
    // the header flag must precede avcodec_open2(), and the stream's parameters are copied after
    // it, when the codec has filled in its header data.
    AVCodecContext* openCodec(const char* name, AVStream*& stream, AVDictionary* options,
                              void (*configure)(Parts&, AVCodecContext*))
    {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (!codec)
            fail(std::string("this FFmpeg has no ") + name + " encoder", 0);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        if (!context)
            fail("out of memory", 0);
        configure(*this, context);
        // Such containers keep the codec's headers once in the file's header, not in the key
        // frames.
        if (container->oformat->flags & AVFMT_GLOBALHEADER)
            context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // avcodec_open2() leaves the entries it did not use in the dictionary, so it is freed here
        // before the result is looked at.
        const int opened = avcodec_open2(context, codec, &options);
        av_dict_free(&options);
        if (opened < 0) {
            avcodec_free_context(&context);
            fail(std::string("cannot open the ") + name + " encoder", opened);
        }
        stream = avformat_new_stream(container, nullptr);
        if (!stream)
            fail("out of memory", 0);
        // Only a wish: the muxer may choose another time base when the header is written, so
        // encode() converts the timestamps.
        stream->time_base = context->time_base;
        check(avcodec_parameters_from_context(stream->codecpar, context), "codec parameters");
        return context;
    }

    static void configureVideo(Parts& p, AVCodecContext* c)
    {
        c->width = int(p.settings.width);
        c->height = int(p.settings.height);
        c->pix_fmt = p.choice.pixels;
        // One tick is one picture, so timestamps simply count pictures: at 60 frames per second,
        // number 90 is shown at 1.5 s.
        c->time_base = AVRational{1, int(p.settings.framesPerSecond)};
        c->framerate = AVRational{int(p.settings.framesPerSecond), 1};
        // A key frame at least every two seconds, 120 pictures at 60 per second, which bounds how
        // far a player must decode after a jump.
        c->gop_size = int(p.settings.framesPerSecond) * 2;
        c->thread_count = 0;  // as many as the codec finds cores for
        if (p.choice.pixels == AV_PIX_FMT_YUV420P) {
            // Said in the file, so that players convert back as the pictures were converted.
            c->colorspace = AVCOL_SPC_SMPTE170M;
            c->color_primaries = AVCOL_PRI_SMPTE170M;
            c->color_trc = AVCOL_TRC_SMPTE170M;
            c->color_range = AVCOL_RANGE_MPEG;
        }
    }

    static void configureSound(Parts& p, AVCodecContext* c)
    {
        const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&c->ch_layout, &stereo);
        c->sample_rate = p.choice.soundRate;
        c->sample_fmt = p.choice.samples;
        c->time_base = AVRational{1, p.choice.soundRate};
        // FLAC is lossless, so a target bit rate has no meaning for it.
        if (p.settings.format != VideoFormat::Mkv)
            c->bit_rate = 192000;
    }

    // Opens the codecs before the file, so a missing encoder fails without creating one. The
    // header comes last because it is written from the streams' parameters.
    void open()
    {
        check(avformat_alloc_output_context2(&container, nullptr, choice.muxer, settings.path.c_str()), "muxer");
        AVDictionary* videoOptions = nullptr;
        setCodecOptions(settings.format, &videoOptions);
        video = openCodec(choice.videoCodec, videoStream, videoOptions, configureVideo);
        if (choice.soundCodec) {
            sound = openCodec(choice.soundCodec, soundStream, nullptr, configureSound);
            // Output first, then input: interleaved 16-bit stereo at 44.1 kHz goes in, the codec's
            // own layout and rate come out. For MP4 this changes just the sample format, for WebM
            // just the rate.
            check(swr_alloc_set_opts2(&resampler, &sound->ch_layout, sound->sample_fmt, sound->sample_rate,
                                      &sound->ch_layout, AV_SAMPLE_FMT_S16, int(VIDEO_SOUND_RATE), 0, nullptr),
                  "resampler");
            check(swr_init(resampler), "resampler");
            // Callers hand in any number of samples while codecs may want frames of a fixed size;
            // the queue evens that out. This is a starting size, which queueSound() extends.
            fifo = av_audio_fifo_alloc(sound->sample_fmt, 2, std::max(sound->frame_size, 4096));
            soundFrame = av_frame_alloc();
            if (!fifo || !soundFrame)
                fail("out of memory", 0);
        }
        picture = av_frame_alloc();
        packet = av_packet_alloc();
        if (!picture || !packet)
            fail("out of memory", 0);
        picture->format = choice.pixels;
        picture->width = int(settings.width);
        picture->height = int(settings.height);
        // With 0 FFmpeg picks the alignment, so rows may be longer than the picture is wide; code
        // that fills them must step by linesize.
        check(av_frame_get_buffer(picture, 0), "picture buffer");
        check(avio_open(&container->pb, settings.path.c_str(), AVIO_FLAG_WRITE), "cannot create the file");
        AVDictionary* muxerOptions = nullptr;
        // Moves the index to the front of the file when the trailer is written, so that playback
        // can begin before all of it has loaded.
        if (settings.format == VideoFormat::Mp4)
            av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
        const int written = avformat_write_header(container, &muxerOptions);
        av_dict_free(&muxerOptions);
        check(written, "header");
        headerWritten = true;
    }

    // Sends a frame (null: the end) and writes every packet that comes out.
    void encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame)
    {
        // One frame may give no packet or several. EAGAIN says the codec wants more input and EOF
        // that it is fully drained, so both end the loop without an error. Taking out all packets
        // here leaves the codec ready for the next frame.
        check(avcodec_send_frame(codec, frame), "encoding");
        for (;;) {
            const int received = avcodec_receive_packet(codec, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            check(received, "encoding");
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, so the same one serves
            // again. The muxer may hold data back to order pictures and sound by time.
            check(av_interleaved_write_frame(container, packet), "writing");
        }
    }

    void fillPicture(const uint8_t* rgb)
    {
        // The encoder may still hold a reference to the last picture's buffer; in that case this
        // gives the frame a buffer of its own before it is overwritten.
        check(av_frame_make_writable(picture), "picture buffer");
        const int width = int(settings.width), height = int(settings.height);
        if (choice.pixels == AV_PIX_FMT_YUV420P) {
            convertToYuv420(rgb, settings.width, settings.height, picture->data, picture->linesize);
        } else if (choice.pixels == AV_PIX_FMT_0RGB32) {
            // FFV1's 8-bit RGB: a 32-bit word a pixel, 0x00RRGGBB in the host's order.
            for (int y = 0; y < height; ++y) {
                const uint8_t* in = rgb + size_t(y) * size_t(width) * 3;
                uint8_t* row = picture->data[0] + size_t(y) * size_t(picture->linesize[0]);
                uint32_t* out = reinterpret_cast<uint32_t*>(row);
                for (int x = 0; x < width; ++x, in += 3)
                    out[x] = (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
            }
        } else {
            // A PAL8 frame keeps its indices in data[0] and its 256 colours in data[1].
            palette.index(rgb, settings.width, settings.height, picture->data[0], size_t(picture->linesize[0]),
                          reinterpret_cast<uint32_t*>(picture->data[1]));
        }
    }

    // Encodes whole codec frames from the queue; at the end the rest too.
    void drainSound(bool atEnd)
    {
        // A frame size of 0 means the codec takes any number of samples.
        const int frameSize = sound->frame_size > 0 ? sound->frame_size : 4096;
        // With frames of 1024 and 1470 samples added per picture, the first call sends one frame
        // and keeps 446, the second sends one and keeps 892, the third sends two and keeps 314.
        while (av_audio_fifo_size(fifo) >= frameSize || (atEnd && av_audio_fifo_size(fifo) > 0)) {
            const int count = std::min(frameSize, av_audio_fifo_size(fifo));
            // Lets go of the last buffer, which the codec may still be using, and clears the
            // fields, so they must be set again before a new buffer is asked for.
            av_frame_unref(soundFrame);
            soundFrame->nb_samples = count;
            soundFrame->format = sound->sample_fmt;
            soundFrame->sample_rate = sound->sample_rate;
            check(av_channel_layout_copy(&soundFrame->ch_layout, &sound->ch_layout), "sound buffer");
            check(av_frame_get_buffer(soundFrame, 0), "sound buffer");
            if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(soundFrame->data), count) != count)
                fail("sound queue", 0);
            soundFrame->pts = samplesSent;
            samplesSent += count;
            encode(sound, soundStream, soundFrame);
        }
    }

    // Resamples into the sound queue. Null samples with 0 frames make the resampler give out what
    // it still holds, as finish() needs.
    void queueSound(const int16_t* samples, uint32_t frames)
    {
        // An upper bound, counting what the resampler has kept from earlier calls; swr_convert()
        // returns the true number.
        const int room = swr_get_out_samples(resampler, int(frames));
        check(room, "resampling");
        if (room == 0)
            return;
        check(av_audio_fifo_realloc(fifo, av_audio_fifo_size(fifo) + room), "sound buffer");
        // The size of both channels together. Interleaved output needs all of it in the first
        // buffer; planar output needs half in each, so this suffices for both.
        const int bytes = av_samples_get_buffer_size(nullptr, 2, room, sound->sample_fmt, 1);
        check(bytes, "resampling");
        uint8_t* planes[2];
        for (int i = 0; i < 2; ++i) {
            if (converted[i].size() < size_t(bytes))
                converted[i].resize(size_t(bytes));
            planes[i] = converted[i].data();
        }
        const uint8_t* in = reinterpret_cast<const uint8_t*>(samples);
        const int made = swr_convert(resampler, planes, room, samples ? &in : nullptr, int(frames));
        check(made, "resampling");
        if (av_audio_fifo_write(fifo, reinterpret_cast<void**>(planes), made) != made)
            fail("sound queue", 0);
    }
};

bool videoOutputBuilt()
{
    return true;
}

// The settings, choice and palette must be in place before open(), which reads the first two. When
// it throws, parts_ is destroyed and frees what was made.
VideoEncoder::VideoEncoder(const VideoSettings& settings) : parts_(std::make_unique<Parts>())
{
    parts_->settings = settings;
    parts_->path = settings.name.empty() ? settings.path : settings.name;
    parts_->choice = choiceFor(settings.format);
    parts_->palette = gifPaletteOf(settings.gifColours);
    // Holds for the whole process, not for this encoder alone.
    av_log_set_level(AV_LOG_ERROR);
    parts_->open();
}

VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::addPicture(const uint8_t* rgb)
{
    Parts& p = *parts_;
    p.fillPicture(rgb);
    p.picture->pts = p.picturesSent++;
    p.encode(p.video, p.videoStream, p.picture);
}

void VideoEncoder::addSound(const int16_t* samples, uint32_t frames)
{
    Parts& p = *parts_;
    // sound stays null for a format without a sound codec.
    if (!p.sound || frames == 0)
        return;
    p.queueSound(samples, frames);
    p.drainSound(false);
}

// Call once, after the last picture and sound. Each stage is emptied into the next: the video
// codec, then the resampler, the sound queue and the sound codec; the trailer must follow the last
// packet.
void VideoEncoder::finish()
{
    Parts& p = *parts_;
    p.encode(p.video, p.videoStream, nullptr);
    if (p.sound) {
        p.queueSound(nullptr, 0);  // what the resampler holds back
        p.drainSound(true);
        p.encode(p.sound, p.soundStream, nullptr);
    }
    p.check(av_write_trailer(p.container), "ending the file");
    // Writes are buffered, so a failed one may show only here. The error is read before closing
    // because avio_closep() frees pb and sets it to null.
    const int pending = p.container->pb->error;
    p.check(pending, "writing");
    p.check(avio_closep(&p.container->pb), "closing");
}
