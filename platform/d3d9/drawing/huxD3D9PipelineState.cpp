#include "huxD3D9PipelineState.h"

namespace {
bool isBlendFactor(DWORD value)
{
    switch (value) {
    case D3DBLEND_ZERO:
    case D3DBLEND_ONE:
    case D3DBLEND_SRCALPHA:
    case D3DBLEND_INVSRCALPHA:
        return true;
    default:
        return false;
    }
}

bool isTextureOperation(DWORD value)
{
    return value >= D3DTOP_DISABLE && value <= D3DTOP_MODULATE;
}

bool isTextureArgument(DWORD value)
{
    switch (value) {
    case D3DTA_DIFFUSE:
    case D3DTA_CURRENT:
    case D3DTA_TEXTURE:
    case D3DTA_SPECULAR:
        return true;
    default:
        return false;
    }
}

// Direct3D stores matrices row by row for row vectors; QMatrix4x4 takes its
// values row by row for column vectors, that is, transposed.
QMatrix4x4 columnVectorMatrix(const D3DMATRIX &matrix)
{
    return QMatrix4x4(&matrix.m[0][0]).transposed();
}
} // namespace

huxD3D9PipelineState::huxD3D9PipelineState() = default;

bool huxD3D9PipelineState::setRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    switch (state) {
    case D3DRS_ZENABLE:
        // a device of this layer never has a depth buffer, so there is
        // nothing to test against either way
        return value == D3DZB_FALSE || value == D3DZB_TRUE;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
        if (!isBlendFactor(value))
            return false;
        (state == D3DRS_SRCBLEND ? m_sourceBlend : m_destinationBlend) = D3DBLEND(value);
        return true;
    case D3DRS_CULLMODE:
        if (value < D3DCULL_NONE || value > D3DCULL_CCW)
            return false;
        m_cullMode = D3DCULL(value);
        return true;
    case D3DRS_DITHERENABLE:
        // every format has 8 bits per channel: there is nothing to dither
        return true;
    case D3DRS_ALPHABLENDENABLE:
        m_alphaBlending = value != FALSE;
        return true;
    case D3DRS_LIGHTING:
        m_lighting = value != FALSE;
        return true;
    default:
        return false;
    }
}

bool huxD3D9PipelineState::setTextureStageState(D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    switch (type) {
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP:
        if (!isTextureOperation(value))
            return false;
        (type == D3DTSS_COLOROP ? m_colourOperation : m_alphaOperation) = D3DTEXTUREOP(value);
        return true;
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
        if (!isTextureArgument(value))
            return false;
        m_colourArguments[type - D3DTSS_COLORARG1] = value;
        return true;
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
        if (!isTextureArgument(value))
            return false;
        m_alphaArguments[type - D3DTSS_ALPHAARG1] = value;
        return true;
    default:
        return false;
    }
}

bool huxD3D9PipelineState::setTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX &matrix)
{
    if (state == D3DTS_WORLD)
        m_world = columnVectorMatrix(matrix);
    else if (state == D3DTS_VIEW)
        m_view = columnVectorMatrix(matrix);
    else if (state == D3DTS_PROJECTION)
        m_projection = columnVectorMatrix(matrix);
    else
        return false;
    return true;
}

QMatrix4x4 huxD3D9PipelineState::worldViewProjection() const
{
    return m_projection * m_view * m_world;
}
