#pragma once
// The timeline screen: the project's tracks stacked under a time ruler, each
// with its header, its clips drawn with their names, pictures and sound; the
// playhead, the selection and the clip under the playhead; zoom, scrolling,
// and the edits a pointer and the keys make (trim, move, split, lift, ripple
// delete, undo, redo), all through the ProjectSession. Files dropped on it
// (from the file manager or the media panel) go in where they are dropped.

#include <QRect>
#include <QRectF>
#include <QWidget>
#include <memory>

#include "orxt/project.h"
#include "timeline_layout.h"
#include "timeline_scale.h"

class QScrollBar;

namespace orxkeys {
enum class KeyCommand;
}

namespace trackdesk {

class KeyDispatcher;
class ProjectSession;
class TimelineDrag;
class TimelineMedia;

class TimelineView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderWidth = 96;
    static constexpr int kRulerHeight = 26;
    // One notch of Ctrl+wheel, and one of the zoom keys.
    static constexpr double kWheelZoom = 1.25;
    static constexpr double kKeyZoom = 1.5;

    explicit TimelineView(ProjectSession* session, QWidget* parent = nullptr);
    ~TimelineView() override;

    // The area the tracks are drawn in (right of the headers, under the ruler).
    QRect trackArea() const;
    // A clip's box in the widget's coordinates (empty when it has none).
    QRectF clipRect(orxt::ClipId clip) const;
    const TimelineScale& scale() const { return scale_; }
    const TimelineLayout& layout() const { return layout_; }
    TimelineMedia& media() { return *media_; }
    ProjectSession& session() { return *session_; }
    TimelineDrag& drag() { return *drag_; }
    // A point of the widget in the track area's coordinates (x from its left
    // edge, y from the top of the first row, negative on the ruler).
    QPointF trackPoint(QPointF widgetPoint) const;
    // A row's hide toggle in the widget (empty for rows that have none).
    QRect hideToggle(size_t row) const;
    // A transition's box in the widget, by the clip before it (empty: none).
    QRectF transitionBox(orxt::ClipId before) const;
    // Says a word in the status bar.
    void report(const QString& text) { emit statusMessage(text); }
    // Runs a command of the key table's timeline scope.
    void run(orxkeys::KeyCommand command);
    void zoomBy(double factor, double x);
    void zoomToFit();
    void setZoom(double pixelsPerFrame, double scroll);
    // Puts the files in where a drop at `at` (widget coordinates) puts them;
    // false, with statusMessage() saying why, when any could not go in.
    bool dropFiles(const QStringList& files, QPointF at);

signals:
    // An edit that could not be made, and why (for the status bar).
    void statusMessage(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void projectChanged();
    void playheadMoved(int64_t frame);
    void scaleChanged();
    QPointF inArea(QPointF widgetPoint) const { return trackPoint(widgetPoint); }
    void splitAtPlayhead();
    void addTransitionAtPlayhead(orxt::TransitionKind kind);
    bool toggleHidden(QPoint at);
    void removeSelection(bool ripple);

    ProjectSession* session_;
    TimelineScale scale_;
    TimelineLayout layout_;
    TimelineMedia* media_;
    QScrollBar* scrollBar_;
    QScrollBar* rowsBar_;
    std::unique_ptr<TimelineDrag> drag_;
    std::unique_ptr<KeyDispatcher> keys_;
    bool fitted_ = false;  // zoomed to fit once there was something to fit
};

}  // namespace trackdesk
