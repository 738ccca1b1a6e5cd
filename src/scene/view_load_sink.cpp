// The 3D view's receiver of a bulk-data load: progress and log calls become the view's signals.
#include "scene/view_load_sink.h"

#include "view3d/gl_widget.h"

#include <QObject>

namespace
{

// Turns the progress and log calls of a bulk-data load into signals of one 3D view. zlViewLoadSink
// looks for the sink among the view's children before it makes one, so repeated calls for a view
// return the same object.
class zlViewLoadSinkObject : public QObject, public zlBdfLoadSink
{
  public:
    explicit zlViewLoadSinkObject(zlGlWidget* view) : QObject(view), m_view(view) {}

    void loadingStart() override { emit m_view->sigLoadingStart(); }
    void loadingSet(int percent) override { emit m_view->sigLoadingSet(percent); }
    void loadingStop() override { emit m_view->sigLoadingStop(); }
    void addLogString(const QString& text, zlLogType kind) override
    {
        emit m_view->sigAddLogString(text, kind);
    }

  private:
    zlGlWidget* m_view;
};

const char* const kSinkName = "zlViewLoadSink";

} // namespace

zlBdfLoadSink* zlViewLoadSink(zlGlWidget* view)
{
    if (!view)
        return nullptr;
    // The object name is the only check before the static_cast, so no other child of the view may
    // carry kSinkName.
    for (QObject* child : view->children())
        if (child->objectName() == QLatin1String(kSinkName))
            return static_cast<zlViewLoadSinkObject*>(child);
    auto* sink = new zlViewLoadSinkObject(view);
    sink->setObjectName(QLatin1String(kSinkName));
    return sink;
}
