#include "reference/gl_share_context.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

// QtGui's setter of the context, exported for the browser engine and not in its public
// headers (the getter is QOpenGLContext::globalShareContext()).
QT_BEGIN_NAMESPACE
// NOLINTNEXTLINE(readability-identifier-naming): QtGui's name for it.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace brevolta {

namespace {

QOpenGLContext* ownContext = nullptr;

// Runs as the application object ends, after the engine's own clean-up (the last routine
// added runs first) and before the window system goes.
void dropOwnContext() {
    if (QOpenGLContext::globalShareContext() == ownContext) {
        qt_gl_set_global_share_context(nullptr);
    }
    delete ownContext;
    ownContext = nullptr;
}

}  // namespace

void provideGlobalShareContext() {
    if (QOpenGLContext::globalShareContext() != nullptr) {
        return;
    }
    // The same context Qt makes at start when asked: one in the default format. Where the
    // window system has no OpenGL it cannot be created; the engine then draws without it.
    ownContext = new QOpenGLContext;
    ownContext->setFormat(QSurfaceFormat::defaultFormat());
    ownContext->create();
    qt_gl_set_global_share_context(ownContext);
    qAddPostRoutine(dropOwnContext);
}

}  // namespace brevolta
