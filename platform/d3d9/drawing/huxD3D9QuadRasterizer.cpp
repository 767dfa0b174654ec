#include "huxD3D9QuadRasterizer.h"

#include "huxD3D9DrawingMode.h"
#include "huxD3D9PipelineState.h"
#include "huxD3D9PixelBuffer.h"

#include <QPointF>
#include <QString>
#include <QVector4D>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
constexpr double positionTolerance = 1e-3; // pixels
constexpr double coordinateTolerance = 1e-5;

bool isClose(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance;
}

bool isClose(const QPointF &a, const QPointF &b)
{
    return isClose(a.x(), b.x(), positionTolerance) && isClose(a.y(), b.y(), positionTolerance);
}

int channel(D3DCOLOR colour, int shift)
{
    return int((colour >> shift) & 0xff);
}

D3DCOLOR modulate(D3DCOLOR a, D3DCOLOR b)
{
    D3DCOLOR result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= D3DCOLOR((channel(a, shift) * channel(b, shift) + 127) / 255) << shift;
    return result;
}

// Index of the texel under a texture coordinate, wrapped into [0, size).
int wrappedTexel(float coordinate, int size)
{
    const int texel = int(std::floor(double(coordinate) * size)) % size;
    return texel < 0 ? texel + size : texel;
}

int blendFactor(D3DBLEND factor, int sourceAlpha)
{
    switch (factor) {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_SRCALPHA:
        return sourceAlpha;
    case D3DBLEND_INVSRCALPHA:
        return 255 - sourceAlpha;
    default:
        return 255;
    }
}

// Whether a table of texture stage results per value of one channel passes
// each value on unchanged, in its place.
bool passesChannelOn(const D3DCOLOR (&results)[256], int channel)
{
    for (int value = 0; value < 256; ++value) {
        if (results[value] != D3DCOLOR(value) << (8 * channel))
            return false;
    }
    return true;
}

bool isOpaqueAlphaOnly(const D3DCOLOR (&results)[256])
{
    return std::all_of(std::begin(results), std::end(results),
                       [](D3DCOLOR result) { return result == 0xff000000u; });
}

// Where the four vertices land on the target, in pixels, with their depth.
struct ScreenQuad
{
    QPointF position[huxD3D9QuadRasterizer::vertexCount];
    double depth[huxD3D9QuadRasterizer::vertexCount];
};

bool project(const huxD3D9QuadVertex (&fan)[huxD3D9QuadRasterizer::vertexCount],
             const QMatrix4x4 &transform, const QSize &viewport, ScreenQuad *quad, QString *reason)
{
    float firstW = 0;
    for (int i = 0; i < huxD3D9QuadRasterizer::vertexCount; ++i) {
        const QVector4D clip = transform * QVector4D(fan[i].x, fan[i].y, fan[i].z, 1.0f);
        if (i == 0)
            firstW = clip.w();
        if (clip.w() <= 0 || !isClose(clip.w(), firstW, coordinateTolerance)) {
            *reason = QStringLiteral("only affine projections are supported");
            return false;
        }
        const double x = clip.x() / clip.w();
        const double y = clip.y() / clip.w();
        quad->position[i] =
            QPointF((x + 1) * viewport.width() / 2, (1 - y) * viewport.height() / 2);
        quad->depth[i] = clip.z() / clip.w();
    }
    return true;
}
} // namespace

huxD3D9QuadRasterizer::huxD3D9QuadRasterizer(const huxD3D9PipelineState &state,
                                             const huxD3D9PixelBuffer *texture)
    : m_state(state)
    , m_texture(texture)
{ }

bool huxD3D9QuadRasterizer::draw(const huxD3D9QuadVertex (&fan)[vertexCount],
                                 huxD3D9PixelBuffer &target, QString *reason) const
{
    if (m_state.lighting()) {
        *reason = QStringLiteral("lighting is not supported");
        return false;
    }
    ScreenQuad quad;
    if (!project(fan, m_state.worldViewProjection(), target.size(), &quad, reason))
        return false;

    // The fan (0, 1, 2), (0, 2, 3) is a rectangle when 0 and 2 are opposite
    // corners and 1 and 3 the two others.
    const QPointF &a = quad.position[0];
    const QPointF &c = quad.position[2];
    const bool rowFirst = isClose(quad.position[1], QPointF(c.x(), a.y()))
        && isClose(quad.position[3], QPointF(a.x(), c.y()));
    const bool columnFirst = isClose(quad.position[1], QPointF(a.x(), c.y()))
        && isClose(quad.position[3], QPointF(c.x(), a.y()));
    if (!rowFirst && !columnFirst) {
        *reason = QStringLiteral("only rectangles aligned with the render target are supported");
        return false;
    }
    for (int i = 1; i < vertexCount; ++i) {
        if (fan[i].diffuse != fan[0].diffuse) {
            *reason = QStringLiteral("the vertices must share one diffuse colour");
            return false;
        }
    }
    if (!isClose(fan[0].u + fan[2].u, fan[1].u + fan[3].u, coordinateTolerance)
        || !isClose(fan[0].v + fan[2].v, fan[1].v + fan[3].v, coordinateTolerance)) {
        *reason = QStringLiteral("texture coordinates must vary linearly over the rectangle");
        return false;
    }
    int below = 0;
    int above = 0;
    for (double depth : quad.depth) {
        below += depth < 0 ? 1 : 0;
        above += depth > 1 ? 1 : 0;
    }
    if (below == vertexCount || above == vertexCount)
        return true; // clipped away whole
    if (below || above) {
        *reason = QStringLiteral("a rectangle crossing the depth range is not supported");
        return false;
    }

    const double width = c.x() - a.x();
    const double height = c.y() - a.y();
    if (isClose(width, 0, positionTolerance) || isClose(height, 0, positionTolerance))
        return true; // no area
    // (c - a) turns clockwise on the target (y down) when both triangles do
    const QPointF &b = quad.position[1];
    const double winding = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
    if ((m_state.cullMode() == D3DCULL_CW && winding > 0)
        || (m_state.cullMode() == D3DCULL_CCW && winding < 0))
        return true;

    // texture coordinates along x come from the corner on a's row, along y
    // from the corner in a's column
    const huxD3D9QuadVertex &rowCorner = fan[rowFirst ? 1 : 3];
    const huxD3D9QuadVertex &columnCorner = fan[rowFirst ? 3 : 1];
    const double duDx = (rowCorner.u - fan[0].u) / width;
    const double dvDx = (rowCorner.v - fan[0].v) / width;
    const double duDy = (columnCorner.u - fan[0].u) / height;
    const double dvDy = (columnCorner.v - fan[0].v) / height;

    const int left = qMax(0, int(std::ceil(qMin(a.x(), c.x()))));
    const int right = qMin(target.size().width(), int(std::ceil(qMax(a.x(), c.x()))));
    const int top = qMax(0, int(std::ceil(qMin(a.y(), c.y()))));
    const int bottom = qMin(target.size().height(), int(std::ceil(qMax(a.y(), c.y()))));
    if (left >= right || top >= bottom)
        return true;

    if (m_texture && duDy == 0 && dvDx == 0 && !huxD3D9DrawingMode::perPixelOnly()) {
        // The texture runs along the target's axes: u follows x alone and v
        // y alone (the other term adds a zero, which moves no coordinate), so
        // each column's and each row's texel is found once.
        const QSize textureSize = m_texture->size();
        // Stage 0 works channel by channel (each argument is the texel, the
        // quad's one diffuse colour or zero): a table per channel holds its
        // result for every value of that channel of the texel.
        D3DCOLOR shaded[4][256];
        for (int value = 0; value < 256; ++value) {
            const D3DCOLOR colour = shade(D3DCOLOR(value) * 0x01010101u, fan[0].diffuse);
            for (int channel = 0; channel < 4; ++channel)
                shaded[channel][value] = colour & (0xffu << (8 * channel));
        }
        QVector<int> columns(right - left);
        for (int x = left; x < right; ++x) {
            const double dx = x - a.x();
            const double dy = top - a.y();
            columns[x - left] =
                wrappedTexel(float(fan[0].u + duDx * dx + duDy * dy), textureSize.width());
        }
        const bool blending = m_state.alphaBlending();
        if (copiesTexels(shaded, columns)) {
            // each row is a run of its texture row, made opaque
            for (int y = top; y < bottom; ++y) {
                const double dx = left - a.x();
                const double dy = y - a.y();
                const int textureRow =
                    wrappedTexel(float(fan[0].v + dvDx * dx + dvDy * dy), textureSize.height());
                const quint32 *source = m_texture->scanLine(textureRow) + columns.first();
                quint32 *destination = target.scanLine(y) + left;
                for (int x = 0; x < right - left; ++x)
                    destination[x] = source[x] | 0xff000000u;
            }
            return true;
        }
        for (int y = top; y < bottom; ++y) {
            const double dx = left - a.x();
            const double dy = y - a.y();
            const int textureRow =
                wrappedTexel(float(fan[0].v + dvDx * dx + dvDy * dy), textureSize.height());
            for (int x = left; x < right; ++x) {
                const D3DCOLOR texel = m_texture->pixel(columns[x - left], textureRow);
                const D3DCOLOR colour = shaded[0][texel & 0xff] | shaded[1][(texel >> 8) & 0xff]
                    | shaded[2][(texel >> 16) & 0xff] | shaded[3][texel >> 24];
                target.setPixel(x, y, blending ? blend(colour, target.pixel(x, y), true) : colour);
            }
        }
        return true;
    }

    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const double dx = x - a.x();
            const double dy = y - a.y();
            const D3DCOLOR texel = sample(float(fan[0].u + duDx * dx + duDy * dy),
                                          float(fan[0].v + dvDx * dx + dvDy * dy));
            const D3DCOLOR colour = shade(texel, fan[0].diffuse);
            target.setPixel(
                x, y, m_state.alphaBlending() ? blend(colour, target.pixel(x, y), false) : colour);
        }
    }
    return true;
}

bool huxD3D9QuadRasterizer::copiesTexels(const D3DCOLOR (&shaded)[4][256],
                                         const QVector<int> &columns) const
{
    // The stage passes the texel's colour on, and its alpha is opaque (the
    // texel's in a texture without alpha, or an opaque constant)...
    for (int channel = 0; channel < 3; ++channel) {
        if (!passesChannelOn(shaded[channel], channel))
            return false;
    }
    const bool opaque = isOpaqueAlphaOnly(shaded[3])
        || (m_texture->format() == D3DFMT_X8R8G8B8 && passesChannelOn(shaded[3], 3));
    // ...a blend keeps an opaque source as it is...
    const bool keepsOpaqueSource = !m_state.alphaBlending()
        || (blendFactor(m_state.sourceBlend(), 255) == 255
            && blendFactor(m_state.destinationBlend(), 255) == 0);
    if (!opaque || !keepsOpaqueSource)
        return false;
    // ...and the columns take the texels of a row one after the other.
    for (int x = 1; x < columns.size(); ++x) {
        if (columns[x] != columns[0] + x)
            return false;
    }
    return true;
}

D3DCOLOR huxD3D9QuadRasterizer::sample(float u, float v) const
{
    if (!m_texture)
        return 0xff000000u;
    const QSize size = m_texture->size();
    return m_texture->pixel(wrappedTexel(u, size.width()), wrappedTexel(v, size.height()));
}

D3DCOLOR huxD3D9QuadRasterizer::shade(D3DCOLOR texel, D3DCOLOR diffuse) const
{
    // stage 0: "current" is the diffuse colour; there is no specular colour
    const auto argument = [&](DWORD which) -> D3DCOLOR {
        switch (which) {
        case D3DTA_TEXTURE:
            return texel;
        case D3DTA_SPECULAR:
            return 0;
        default:
            return diffuse;
        }
    };
    const auto operate = [&](D3DTEXTUREOP operation, DWORD first, DWORD second) -> D3DCOLOR {
        switch (operation) {
        case D3DTOP_SELECTARG1:
            return argument(first);
        case D3DTOP_SELECTARG2:
            return argument(second);
        case D3DTOP_MODULATE:
            return modulate(argument(first), argument(second));
        default:
            return diffuse;
        }
    };
    if (m_state.colourOperation() == D3DTOP_DISABLE)
        return diffuse;
    const D3DCOLOR colour =
        operate(m_state.colourOperation(), m_state.colourArgument(1), m_state.colourArgument(2));
    const D3DCOLOR alpha =
        operate(m_state.alphaOperation(), m_state.alphaArgument(1), m_state.alphaArgument(2));
    return (colour & 0x00ffffffu) | (alpha & 0xff000000u);
}

D3DCOLOR huxD3D9QuadRasterizer::blend(D3DCOLOR source, D3DCOLOR destination, bool shortcut) const
{
    const int sourceAlpha = channel(source, 24);
    const int sourceFactor = blendFactor(m_state.sourceBlend(), sourceAlpha);
    const int destinationFactor = blendFactor(m_state.destinationBlend(), sourceAlpha);
    // (s * 255 + d * 0 + 127) / 255 is s for every channel: an opaque
    // source over anything, the usual case of a video picture
    if (shortcut && sourceFactor == 255 && destinationFactor == 0)
        return source;
    D3DCOLOR result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int value = (channel(source, shift) * sourceFactor
                           + channel(destination, shift) * destinationFactor + 127)
            / 255;
        result |= D3DCOLOR(qMin(value, 255)) << shift;
    }
    return result;
}
