#pragma once
// The main window's central widget: the media panel on the left, the
// previews (tabs "Source", the movie open in the source view, and
// "Project", the project monitor) on the right, the timeline below. It owns
// the project session the views share. The project monitor and the
// timeline come from their own parts of the editor; until they are set, a
// placeholder holds their place. In full screen only the preview on show
// is left.

#include <QWidget>

class QLabel;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QTabBar;

namespace trackdesk {

class EditorWidget;
class ProjectSession;

class Workspace : public QWidget {
    Q_OBJECT
public:
    // statusBar: where notices go (may be null: the workspace then has none).
    explicit Workspace(QStatusBar* statusBar, QWidget* parent = nullptr);
    ~Workspace() override;

    ProjectSession* session() const { return session_; }
    EditorWidget* sourceView() const { return source_; }
    QStatusBar* statusBar() const { return statusBar_; }

    // Takes the widget (and ownership) in place of the placeholder.
    void setTimelineWidget(QWidget* timeline);
    void setProgramMonitor(QWidget* monitor);
    // The media panel's place (the panel fills it).
    void setMediaPanel(QWidget* panel);

    enum class Preview { Source = 0, Project = 1 };
    void showPreview(Preview preview);
    Preview currentPreview() const;

    QWidget* timelineWidget() const { return timeline_; }
    QWidget* programMonitor() const { return monitor_; }
    QWidget* mediaPanel() const { return media_; }

signals:
    void previewChanged(trackdesk::Workspace::Preview preview);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void replace(QWidget*& slot, QWidget* widget);
    void followFullScreen(bool fullScreen);

    QStatusBar* statusBar_;
    ProjectSession* session_;
    EditorWidget* source_;
    QSplitter* rows_ = nullptr;     // the previews above the timeline
    QSplitter* columns_ = nullptr;  // the media panel beside the previews
    QTabBar* tabs_ = nullptr;
    QStackedWidget* previews_ = nullptr;
    QWidget* media_ = nullptr;
    QWidget* monitor_ = nullptr;
    QWidget* timeline_ = nullptr;
    bool fullScreen_ = false;
};

// A grey box with a text, standing in for a view that is not there yet.
QWidget* makePlaceholder(const QString& objectName, const QString& text, QWidget* parent);

}  // namespace trackdesk
