#pragma once

#include <d3d9.h>

#include <QVector>

class huxD3D9PipelineState;
class huxD3D9PixelBuffer;
class QString;

// One vertex of the format D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1.
struct huxD3D9QuadVertex
{
    float x, y, z;
    D3DCOLOR diffuse;
    float u, v;
};
static_assert(sizeof(huxD3D9QuadVertex) == 24, "the vertex layout is fixed by its format");

/*!
 * Draws the one shape the layer supports: a triangle fan of two triangles
 * that forms a rectangle aligned with the render target's axes, with one
 * diffuse colour and texture coordinates that vary linearly over it. The
 * vertices go through world, view and projection (an affine projection) and
 * the viewport of the whole target; pixel centres lie at integer positions
 * and the top and left edges are inside. Texture stage 0 combines the texel
 * (point sampled, wrapped) with the diffuse colour, then alpha blending
 * writes into the target.
 */
class huxD3D9QuadRasterizer
{
public:
    static constexpr DWORD vertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    static constexpr int vertexCount = 4;

    // texture may be null: it samples as opaque black then.
    huxD3D9QuadRasterizer(const huxD3D9PipelineState &state, const huxD3D9PixelBuffer *texture);

    // Draws the fan into target; false, with the reason, when the vertices
    // or the state are beyond what the layer draws (nothing is drawn then).
    bool draw(const huxD3D9QuadVertex (&fan)[vertexCount], huxD3D9PixelBuffer &target,
              QString *reason) const;

private:
    // Whether the quad's pixels are its texels as they are, made opaque: the
    // per-channel stage results pass the colour on, the alpha is opaque and
    // kept, and the columns are consecutive texels.
    bool copiesTexels(const D3DCOLOR (&shaded)[4][256], const QVector<int> &columns) const;
    D3DCOLOR sample(float u, float v) const;
    D3DCOLOR shade(D3DCOLOR texel, D3DCOLOR diffuse) const;
    // shortcut: return an opaque source at once (the same result, sooner)
    D3DCOLOR blend(D3DCOLOR source, D3DCOLOR destination, bool shortcut) const;

    const huxD3D9PipelineState &m_state;
    const huxD3D9PixelBuffer *m_texture;
};
