#pragma once
// Anchoring of controls placed at fixed positions.
//
// The kit's own windows lay their controls out with Qt layouts, which give
// the anchoring the windows were designed with (a list that stretches,
// buttons that follow the bottom edge at their size) and also adapt to the
// fonts and screen scaling of the desktop they run on, which fixed positions
// cannot. CResizeControl is the designed anchor helper for a window that
// does place controls at fixed positions: each edge of a control keeps its
// distance to an edge of a reference (the window itself or another
// control). CNormalDlg runs its helper after every resize.

#include <QPointer>
#include <QWidget>

#include <vector>

enum ResizeType {
    RESIZE_NONE = 0,
    RESIZE_LEFT = 1,
    RESIZE_TOP = 2,
    RESIZE_RIGHT = 3,
    RESIZE_BOTTOM = 4,
};

class CResizeControl {
public:
    // Coordinates are those of parent's client area (its rect()).
    explicit CResizeControl(QWidget* parent);

    // Records the control's present distances to its references. Left and
    // right edges follow a left or right edge (RESIZE_LEFT, RESIZE_RIGHT),
    // top and bottom edges a top or bottom edge; any other kind leaves the
    // edge where it is. A right (bottom) edge without kind or reference takes
    // the left (top) edge's, so a control anchored by its left and top edges
    // only keeps its size and moves. A control registered before keeps its
    // first anchors.
    void AddControl(QWidget* control, ResizeType leftType, QWidget* leftRef, ResizeType topType, QWidget* topRef,
                    ResizeType rightType = RESIZE_NONE, QWidget* rightRef = nullptr,
                    ResizeType bottomType = RESIZE_NONE, QWidget* bottomRef = nullptr);

    // Moves every registered control to its anchors, references first, then
    // repaints the parent. Controls deleted meanwhile are skipped.
    void Resize();

private:
    struct Anchor {
        ResizeType type = RESIZE_NONE;
        QPointer<QWidget> reference;
        int offset = 0;
    };
    struct Entry {
        QPointer<QWidget> control;
        Anchor edges[4];   // left, top, right, bottom
    };

    // The edge of a reference in the parent's coordinates.
    int EdgeOf(const QWidget& reference, ResizeType type) const;
    QRect RectOf(const QWidget& widget) const;
    // Registered references come before the controls anchored to them.
    std::vector<const Entry*> ResizeOrder() const;

    QPointer<QWidget> m_parent;
    std::vector<Entry> m_controls;   // in registration order
};
