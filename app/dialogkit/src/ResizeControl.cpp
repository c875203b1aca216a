/*
 * Keeps widgets at fixed distances from the edges of other widgets while their parent changes
 * size. AddControl() measures the distances once, so the widgets must already stand in their
 * intended places when it is called. Resize() applies them again, in the order given by
 * ResizeOrder(), so that a widget moves before those that follow it. All measuring is done in the
 * coordinates of m_parent.
 */
#include <dialogkit/ResizeControl.h>

#include <unordered_map>

namespace {

// The values index Entry::edges and the arrays in AddControl() and Resize(), so they must run from
// 0 to 3 in this order.
enum Edge { LEFT, TOP, RIGHT, BOTTOM };

bool IsHorizontal(ResizeType type)
{
    return type == RESIZE_LEFT || type == RESIZE_RIGHT;
}

bool IsVertical(ResizeType type)
{
    return type == RESIZE_TOP || type == RESIZE_BOTTOM;
}

// Left and right edges may only follow left and right edges, top and bottom
// edges only top and bottom ones.
bool Fits(int edge, ResizeType type)
{
    return (edge == LEFT || edge == RIGHT) ? IsHorizontal(type) : IsVertical(type);
}

// Edges as coordinates: right and bottom are the first pixel past the control.
int EdgeValue(const QRect& rect, int edge)
{
    switch (edge) {
    case LEFT:
        return rect.x();
    case TOP:
        return rect.y();
    case RIGHT:
        return rect.x() + rect.width();
    default:
        return rect.y() + rect.height();
    }
}

} // namespace

CResizeControl::CResizeControl(QWidget* parent) : m_parent(parent) {}

// Gives the rectangle in m_parent's coordinates, whose own rectangle starts at 0, 0.
// QWidget::mapTo() demands an ancestor, so a widget outside m_parent takes the way over screen
// coordinates.
QRect CResizeControl::RectOf(const QWidget& widget) const
{
    if (&widget == m_parent)
        return m_parent->rect();
    if (m_parent->isAncestorOf(&widget))
        return QRect(widget.mapTo(m_parent, QPoint(0, 0)), widget.size());
    return QRect(m_parent->mapFromGlobal(widget.mapToGlobal(QPoint(0, 0))), widget.size());
}

int CResizeControl::EdgeOf(const QWidget& reference, ResizeType type) const
{
    const QRect rect = RectOf(reference);
    switch (type) {
    case RESIZE_LEFT:
        return EdgeValue(rect, LEFT);
    case RESIZE_TOP:
        return EdgeValue(rect, TOP);
    case RESIZE_RIGHT:
        return EdgeValue(rect, RIGHT);
    default:
        return EdgeValue(rect, BOTTOM);
    }
}

void CResizeControl::AddControl(QWidget* control, ResizeType leftType, QWidget* leftRef, ResizeType topType,
                                QWidget* topRef, ResizeType rightType, QWidget* rightRef, ResizeType bottomType,
                                QWidget* bottomRef)
{
    if (!control || !m_parent)
        return;
    // A control registered twice keeps its first distances.
    for (const Entry& entry : m_controls) {
        if (entry.control == control)
            return;
    }
    // Without an anchor of its own the right edge follows whatever the left one follows, so the
    // control moves and keeps its width. If it spans 300 to 380 and its left edge follows an edge
    // at 400, the distances are -100 and -20; when that edge goes to 500, the control spans 400 to
    // 480. Top and bottom work alike.
    if (rightType == RESIZE_NONE || !rightRef) {
        rightType = leftType;
        rightRef = leftRef;
    }
    if (bottomType == RESIZE_NONE || !bottomRef) {
        bottomType = topType;
        bottomRef = topRef;
    }
    const ResizeType types[4] = {leftType, topType, rightType, bottomType};
    QWidget* const references[4] = {leftRef, topRef, rightRef, bottomRef};

    Entry entry;
    entry.control = control;
    const QRect rect = RectOf(*control);
    for (int edge = LEFT; edge <= BOTTOM; ++edge) {
        // An edge skipped here has no reference, and Resize() leaves it at its current position.
        if (!references[edge] || !Fits(edge, types[edge]))
            continue;
        entry.edges[edge].type = types[edge];
        entry.edges[edge].reference = references[edge];
        // A right edge at 290 following the parent's right edge at 300 gets -10; once the parent
        // is 400 wide, the edge goes to 390.
        entry.edges[edge].offset = EdgeValue(rect, edge) - EdgeOf(*references[edge], types[edge]);
    }
    m_controls.push_back(entry);
}

// Lists each entry after the registered controls it refers to. If A follows B, B comes first even
// when A was registered earlier. The pointers lead into m_controls, so the result must not be kept
// across an AddControl() call.
std::vector<const CResizeControl::Entry*> CResizeControl::ResizeOrder() const
{
    std::unordered_map<const QWidget*, const Entry*> byControl;
    for (const Entry& entry : m_controls)
        byControl.emplace(entry.control.data(), &entry);

    enum class Mark { None, Visiting, Done };
    std::unordered_map<const Entry*, Mark> marks;
    std::vector<const Entry*> order;
    order.reserve(m_controls.size());
    // Depth first; a cycle of references is cut where it closes, leaving
    // those controls in registration order.
    auto visit = [&](auto& self, const Entry* entry) -> void {
        Mark& mark = marks[entry];
        if (mark != Mark::None)
            return;
        mark = Mark::Visiting;
        for (const Anchor& anchor : entry->edges) {
            const auto found = byControl.find(anchor.reference.data());
            // References that are not registered, such as the parent, are not moved by Resize()
            // and need no place in the order; neither does a control that refers to itself.
            if (anchor.reference && found != byControl.end() && found->second != entry)
                self(self, found->second);
        }
        marks[entry] = Mark::Done;
        order.push_back(entry);
    };
    for (const Entry& entry : m_controls)
        visit(visit, &entry);
    return order;
}

void CResizeControl::Resize()
{
    if (m_controls.empty() || !m_parent)
        return;
    for (const Entry* entry : ResizeOrder()) {
        QWidget* const control = entry->control;
        // The control may have been destroyed since it was registered.
        if (!control)
            continue;
        const QRect rect = RectOf(*control);
        int edges[4];
        for (int edge = LEFT; edge <= BOTTOM; ++edge) {
            const Anchor& anchor = entry->edges[edge];
            // EdgeOf() reads where the reference stands now, which is why references must have
            // been moved earlier in this loop.
            edges[edge] = anchor.reference ? EdgeOf(*anchor.reference, anchor.type) + anchor.offset
                                           : EdgeValue(rect, edge);
        }
        QRect target(QPoint(edges[LEFT], edges[TOP]), QSize(edges[RIGHT] - edges[LEFT], edges[BOTTOM] - edges[TOP]));
        // Back into the coordinates of the control's own parent.
        if (QWidget* const holder = control->parentWidget(); holder && holder != m_parent) {
            // setGeometry() expects the coordinates of the direct parent. With a holder at x 100
            // inside m_parent, a target x of 120 becomes 20.
            const QPoint origin = m_parent->isAncestorOf(holder) ? holder->mapTo(m_parent, QPoint(0, 0))
                                                                 : m_parent->mapFromGlobal(holder->mapToGlobal(QPoint(0, 0)));
            target.translate(-origin);
        }
        control->setGeometry(target);
    }
    m_parent->update();
}
