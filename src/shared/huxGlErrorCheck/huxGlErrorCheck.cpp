#include "huxGlErrorCheck.h"

#include "huxGlErrorCheckLogging.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

bool huxCheckGlError(const char *file, int line)
{
    // Logged under the caller's location, with this function's name.
    const QMessageLogger logger(file, line, Q_FUNC_INFO);

    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context) {
        logger.warning(lcGlErrorCheck, "OpenGL context not valid.");
        return false;
    }
    QOpenGLFunctions *functions = context->functions();
    if (!functions) {
        logger.warning(lcGlErrorCheck, "OpenGL context has invalid functions.");
        return false;
    }
    const GLenum error = functions->glGetError();
    if (error == GL_NO_ERROR)
        return true;

    const QString message = QStringLiteral("Gl error status 0x%1 (%2)")
                                .arg(error, 0, 16)
                                .arg(QLatin1String(glErrorName(error)));
    logger.warning(lcGlErrorCheck, "%s", qUtf8Printable(message));
    return false;
}

const char *glErrorName(unsigned int code)
{
    switch (code) {
    case 0:
        return "GL_NO_ERROR";
    case 0x500:
        return "GL_INVALID_ENUM";
    case 0x501:
        return "GL_INVALID_VALUE";
    case 0x502:
        return "GL_INVALID_OPERATION";
    case 0x503:
        return "GL_STACK_OVERFLOW";
    case 0x504:
        return "GL_STACK_UNDERFLOW";
    case 0x505:
        return "GL_OUT_OF_MEMORY";
    case 0x506:
        return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case 0x8031:
        return "GL_TABLE_TOO_LARGE";
    case 0x8065:
        return "GL_TEXTURE_TOO_LARGE_EXT";
    default:
        return "Unknown";
    }
}
