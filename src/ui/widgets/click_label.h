// A label that answers a click of the left button released over it, as the table's picture
// buttons and the choosers' captions do.
#pragma once

#include <QLabel>
#include <functional>

namespace vantrel::table {

class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace vantrel::table
