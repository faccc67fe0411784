// The two ways the page paints a picture. On the GPU (WebGL2): the glyphs in
// one small atlas texture, the picture's cells in a texture of two texels a
// cell (foreground and glyph, background), and a fragment shader that draws
// every device pixel of the window from them. On a canvas 2D: the module
// paints every pixel of every 8 x 16 cell and the canvas is scaled by CSS.
// Both draw the same glyphs from the same definition, the module's.

export const CELL_WIDTH = 8, CELL_HEIGHT = 16;

const VERTEX_SHADER = `#version 300 es
void main()
{
    // One triangle that covers the viewport.
    vec2 corner = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1));
    gl_Position = vec4(corner - 1.0, 0.0, 1.0);
}`;

const FRAGMENT_SHADER = `#version 300 es
precision highp float;
precision highp int;
uniform sampler2D cells;   // two RGBA texels a cell: foreground and glyph, background
uniform sampler2D atlas;   // the glyphs, 8 x 16 each, stacked
uniform ivec2 grid;        // columns, rows
uniform vec2 origin;       // the picture's top-left corner, in device pixels from the top-left
uniform vec2 cellSize;     // device pixels a cell
uniform float height;      // of the canvas, in device pixels
out vec4 colour;
void main()
{
    vec2 at = (vec2(gl_FragCoord.x, height - gl_FragCoord.y) - origin) / cellSize;
    ivec2 cell = ivec2(floor(at));
    if (any(lessThan(cell, ivec2(0))) || any(greaterThanEqual(cell, grid))) {
        colour = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    vec4 fg = texelFetch(cells, ivec2(2 * cell.x, cell.y), 0);
    vec4 bg = texelFetch(cells, ivec2(2 * cell.x + 1, cell.y), 0);
    ivec2 inCell = min(ivec2(floor(fract(at) * vec2(8.0, 16.0))), ivec2(7, 15));
    int glyph = int(fg.a * 255.0 + 0.5);
    float shown = texelFetch(atlas, ivec2(inCell.x, glyph * 16 + inCell.y), 0).r;
    colour = vec4(shown > 0.5 ? fg.rgb : bg.rgb, 1.0);
}`;

function compile(gl, type, source)
{
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS))
        throw new Error('shader: ' + gl.getShaderInfoLog(shader));
    return shader;
}

function texture(gl, unit)
{
    const made = gl.createTexture();
    gl.activeTexture(gl.TEXTURE0 + unit);
    gl.bindTexture(gl.TEXTURE_2D, made);
    for (const parameter of [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER])
        gl.texParameteri(gl.TEXTURE_2D, parameter, gl.NEAREST);
    for (const parameter of [gl.TEXTURE_WRAP_S, gl.TEXTURE_WRAP_T])
        gl.texParameteri(gl.TEXTURE_2D, parameter, gl.CLAMP_TO_EDGE);
    return made;
}

// Where a grid of cells sits in a canvas: as large as fits, cells of the
// 8 x 16 shape, centred, its corner on a whole pixel.
export function placement(canvasWidth, canvasHeight, columns, rows)
{
    const scale = Math.min(canvasWidth / (columns * CELL_WIDTH), canvasHeight / (rows * CELL_HEIGHT));
    const width = columns * CELL_WIDTH * scale, height = rows * CELL_HEIGHT * scale;
    return {x: Math.floor((canvasWidth - width) / 2), y: Math.floor((canvasHeight - height) / 2),
            cellWidth: CELL_WIDTH * scale, cellHeight: CELL_HEIGHT * scale};
}

class GpuPainter {
    constructor(canvas, gl, show)
    {
        this.name = 'webgl2';
        this.packed = true;
        this.canvas = canvas;
        this.gl = gl;
        this.show = show;
        const program = gl.createProgram();
        gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, VERTEX_SHADER));
        gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, FRAGMENT_SHADER));
        gl.linkProgram(program);
        if (!gl.getProgramParameter(program, gl.LINK_STATUS))
            throw new Error('shader program: ' + gl.getProgramInfoLog(program));
        gl.useProgram(program);
        this.uniforms = {};
        for (const name of ['cells', 'atlas', 'grid', 'origin', 'cellSize', 'height'])
            this.uniforms[name] = gl.getUniformLocation(program, name);
        gl.bindVertexArray(gl.createVertexArray());
        gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);

        this.atlas = texture(gl, 1);
        const glyphs = show._shadeshow_atlas_glyphs();
        const mask = new Uint8Array(show.HEAPU8.buffer, show._shadeshow_atlas(), CELL_WIDTH * CELL_HEIGHT * glyphs);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.R8, CELL_WIDTH, CELL_HEIGHT * glyphs, 0, gl.RED, gl.UNSIGNED_BYTE,
                      mask.slice());
        this.cells = texture(gl, 0);
        gl.uniform1i(this.uniforms.cells, 0);
        gl.uniform1i(this.uniforms.atlas, 1);
        this.columns = 0;
        this.rows = 0;
    }

    // The canvas takes the window's device pixels.
    fit()
    {
        const ratio = window.devicePixelRatio || 1;
        const width = Math.max(1, Math.round(this.canvas.clientWidth * ratio));
        const height = Math.max(1, Math.round(this.canvas.clientHeight * ratio));
        if (this.canvas.width !== width || this.canvas.height !== height) {
            this.canvas.width = width;
            this.canvas.height = height;
        }
    }

    // Takes the module's last picture.
    upload()
    {
        const gl = this.gl, show = this.show;
        const columns = show._shadeshow_columns(), rows = show._shadeshow_rows();
        const texels = new Uint8Array(show.HEAPU8.buffer, show._shadeshow_texels(), columns * rows * 8);
        gl.activeTexture(gl.TEXTURE0);
        if (columns !== this.columns || rows !== this.rows) {
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, columns * 2, rows, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
            this.columns = columns;
            this.rows = rows;
        }
        // A shared memory cannot be handed to WebGL; a copy can.
        const source = texels.buffer instanceof ArrayBuffer ? texels : texels.slice();
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, columns * 2, rows, gl.RGBA, gl.UNSIGNED_BYTE, source);
    }

    draw()
    {
        if (this.columns === 0)
            return;
        const gl = this.gl;
        this.fit();
        const place = placement(this.canvas.width, this.canvas.height, this.columns, this.rows);
        gl.viewport(0, 0, this.canvas.width, this.canvas.height);
        gl.uniform2i(this.uniforms.grid, this.columns, this.rows);
        gl.uniform2f(this.uniforms.origin, place.x, place.y);
        gl.uniform2f(this.uniforms.cellSize, place.cellWidth, place.cellHeight);
        gl.uniform1f(this.uniforms.height, this.canvas.height);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
    }

    // The canvas's pixels as shown, top row first (drawn again: a WebGL
    // canvas keeps its pixels only until they are shown).
    read()
    {
        const gl = this.gl, width = this.canvas.width, height = this.canvas.height;
        this.draw();
        const bottomUp = new Uint8Array(width * height * 4);
        gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, bottomUp);
        const pixels = new Uint8Array(width * height * 4);
        for (let y = 0; y < height; ++y)
            pixels.set(bottomUp.subarray((height - 1 - y) * width * 4, (height - y) * width * 4), y * width * 4);
        return {width, height, pixels};
    }
}

class CanvasPainter {
    constructor(canvas, context, show)
    {
        this.name = '2d';
        this.packed = false;
        this.canvas = canvas;
        this.context = context;
        this.show = show;
        this.image = null;
    }

    upload()
    {
        const show = this.show;
        const width = show._shadeshow_columns() * CELL_WIDTH, height = show._shadeshow_rows() * CELL_HEIGHT;
        if (this.canvas.width !== width || this.canvas.height !== height) {
            this.canvas.width = width;
            this.canvas.height = height;
        }
        const pixels = new Uint8ClampedArray(show.HEAPU8.buffer, show._shadeshow_pixels(), width * height * 4);
        if (pixels.buffer instanceof ArrayBuffer) {
            this.image = new ImageData(pixels, width, height);
            return;
        }
        // A shared memory cannot back an ImageData: one copy into an image kept from frame to frame.
        if (!this.image || this.image.width !== width || this.image.height !== height)
            this.image = new ImageData(width, height);
        this.image.data.set(pixels);
    }

    draw()
    {
        if (this.image)
            this.context.putImageData(this.image, 0, 0);
    }

    read()
    {
        const {width, height} = this.canvas;
        return {width, height, pixels: this.context.getImageData(0, 0, width, height).data};
    }
}

// Whether WebGL2 here runs on the CPU: drawing every device pixel through a
// software rasteriser costs more than a canvas 2D picture that the
// compositor scales (a 1920 x 1080 window: 15 against 60 frames a second).
function softwareRenderer(gl)
{
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    const renderer = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
    return /SwiftShader|llvmpipe|softpipe|Software|Basic Render/i.test(String(renderer));
}

// The GPU painter where the browser has WebGL2 on a GPU; the canvas 2D one
// where it has not. which forces one: 'webgl2' or '2d'.
export function makePainter(canvas, show, which)
{
    if (which !== '2d') {
        const gl = canvas.getContext('webgl2', {alpha: false, antialias: false, depth: false,
                                                powerPreference: 'high-performance'});
        try {
            if (gl && (which === 'webgl2' || !softwareRenderer(gl)))
                return new GpuPainter(canvas, gl, show);
        } catch (error) {
            console.warn('WebGL2 painting is not available here: ' + error.message);
        }
        if (gl) {
            // A canvas that has had one kind of context can have no other.
            const fresh = canvas.cloneNode();
            canvas.replaceWith(fresh);
            canvas = fresh;
        }
    }
    return new CanvasPainter(canvas, canvas.getContext('2d', {alpha: false}), show);
}
