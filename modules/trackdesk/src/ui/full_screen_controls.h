#pragma once
// The editor's controls in full screen, as players show them: the picture
// alone, and the controls over the bottom of it while the pointer moves near
// there, gone again a little while after it stops (never while it rests on
// them), and the pointer itself only while it moves. Outside full screen the
// controls keep their place in the layout.

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QBoxLayout;
class QTimer;
class QWidget;

namespace trackdesk {

class FullScreenControls : public QObject {
public:
    // controls: a child of editor laid out in layout (editor's own), whose
    // margins go in full screen so that the picture fills the screen.
    FullScreenControls(QWidget* editor, QWidget* controls, QBoxLayout* layout);
    ~FullScreenControls() override;

    bool fullScreen() const { return fullScreen_; }
    bool controlsShown() const;
    // The pointer is hidden over the picture.
    bool pointerHidden() const;

    // How long the controls stay after the pointer stopped.
    static constexpr int kHideAfterMs = 2500;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(bool fullScreen);
    void pointerMoved(const QPoint& inEditor);
    void reveal();
    void conceal();
    void place();

    QPointer<QWidget> editor_;
    QPointer<QWidget> controls_;
    QBoxLayout* layout_;
    QTimer* hide_;
    int index_ = -1;
    QMargins margins_;
    bool fullScreen_ = false;
    QPoint pointer_;
};

}  // namespace trackdesk
