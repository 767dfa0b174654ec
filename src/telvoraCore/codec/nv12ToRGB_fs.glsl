// NV12 to RGB: luma from a one-channel texture, interleaved chroma from a
// two-channel texture of half the size. BT.601 limited-range coefficients.
uniform sampler2D Ytex;
uniform sampler2D UVtex;
varying highp vec2 v_textureCoordinate;

void main()
{
    highp float y = texture2D(Ytex, v_textureCoordinate).r - 16.0 / 255.0;
    highp vec2 uv = texture2D(UVtex, v_textureCoordinate).rg - vec2(0.5, 0.5);
    highp float r = 1.164 * y + 1.596 * uv.y;
    highp float g = 1.164 * y - 0.391 * uv.x - 0.813 * uv.y;
    highp float b = 1.164 * y + 2.018 * uv.x;
    gl_FragColor = vec4(r, g, b, 1.0);
}
