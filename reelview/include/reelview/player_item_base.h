#pragma once
// The geometry of a movie item: the movie's natural size, an optional clip
// rectangle of the frame, and the scaling that fits what is shown into a
// caller's target size, centred on the parent's origin. Draws nothing itself.
// Every operation belongs to the GUI thread that owns the scene.

#include <QGraphicsObject>
#include <QRect>
#include <QSizeF>

#include "reelview/export.h"

class RV_EXPORT PlayerItemBase : public QGraphicsObject {
public:
    explicit PlayerItemBase(QGraphicsItem* parent);

    // (0, 0, clip size) with a clip rectangle, else (0, 0, natural size).
    QRectF boundingRect() const override;
    // The clip rectangle, or the whole frame (0, 0, natural size) without one.
    QRect clipRect() const;
    bool isMvClipped() const;

    // Combines a scale with the current transform.
    void scale(double sx, double sy);
    // Fits the bounding rectangle into size (uniformly in clip mode, else
    // stretched) and centres the result on the parent's origin.
    void scaleToSize(const QSizeF& size);
    void updateClipRect(const QRect& rect, bool clipMode);
    void setClipRect(const QRect& rect);
    void setClipMode(bool clipMode);

protected:
    // Sets the natural size of the movie (frame pixels before any reduction).
    void setMovieSize(int width, int height);

    QSizeF targetSize_{-1, -1};
    double shownWidth_ = -1.0;
    double shownHeight_ = -1.0;
    QRect clipRect_;
    // Until a caller chooses, the frame is stretched to the target size.
    bool clipMode_ = false;
    int mvWidth_ = 100;
    int mvHeight_ = 100;
};
