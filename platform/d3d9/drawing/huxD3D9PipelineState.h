#pragma once

#include <d3d9.h>

#include <QMatrix4x4>

/*!
 * The fixed-function state a device draws with: the render states, texture
 * stage 0 and the world, view and projection transforms, each starting at
 * the Direct3D 9 default of a device without depth buffer. Setters accept
 * only the states and values the quad rasterizer implements and return false
 * for anything else.
 */
class huxD3D9PipelineState
{
public:
    huxD3D9PipelineState();

    bool setRenderState(D3DRENDERSTATETYPE state, DWORD value);
    bool setTextureStageState(D3DTEXTURESTAGESTATETYPE type, DWORD value);
    bool setTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX &matrix);

    bool lighting() const { return m_lighting; }
    D3DCULL cullMode() const { return m_cullMode; }
    bool alphaBlending() const { return m_alphaBlending; }
    D3DBLEND sourceBlend() const { return m_sourceBlend; }
    D3DBLEND destinationBlend() const { return m_destinationBlend; }
    D3DTEXTUREOP colourOperation() const { return m_colourOperation; }
    DWORD colourArgument(int index) const { return m_colourArguments[index - 1]; }
    D3DTEXTUREOP alphaOperation() const { return m_alphaOperation; }
    DWORD alphaArgument(int index) const { return m_alphaArguments[index - 1]; }
    // world x view x projection, for column vectors (Direct3D multiplies row
    // vectors from the left, so the product is taken transposed).
    QMatrix4x4 worldViewProjection() const;

private:
    bool m_lighting = true;
    D3DCULL m_cullMode = D3DCULL_CCW;
    bool m_alphaBlending = false;
    D3DBLEND m_sourceBlend = D3DBLEND_ONE;
    D3DBLEND m_destinationBlend = D3DBLEND_ZERO;
    D3DTEXTUREOP m_colourOperation = D3DTOP_MODULATE;
    DWORD m_colourArguments[2] = { D3DTA_TEXTURE, D3DTA_CURRENT };
    D3DTEXTUREOP m_alphaOperation = D3DTOP_SELECTARG1;
    DWORD m_alphaArguments[2] = { D3DTA_TEXTURE, D3DTA_CURRENT };
    QMatrix4x4 m_world;
    QMatrix4x4 m_view;
    QMatrix4x4 m_projection;
};
