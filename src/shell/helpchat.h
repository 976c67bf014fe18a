#pragma once
// The chat of a help-desk ticket, drawn as speech boxes: the requester's
// posts on the right in green (grey once the ticket is closed), the agent's
// on the left in light grey, each with its star. A click on an agent's star
// flips it.

#include "shell/helpdesk.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace kovra::shell {

// Where an agent post's star lies on the canvas.
struct HelpStarSpot {
    int top = 0;
    int postId = 0;
};

// The agent post whose star a click at `canvasPos` (scroll offset included)
// hits, or 0: horizontally 240 to 260, vertically within 5 above and 25
// below the star's top; the first such star in chat order counts.
int helpStarAt(const std::vector<HelpStarSpot>& stars, const QPoint& canvasPos);

class HelpChatCanvas : public QWidget {
    Q_OBJECT
public:
    explicit HelpChatCanvas(QWidget* parent = nullptr);

    // The posts of a ticket in `faza`, the requester's name and the
    // agents' names by code. Only phases 2 and 3 are drawn.
    void setChat(std::vector<HelpPost> posts, int faza, const QString& requester,
                 const std::function<QString(const QString&)>& agentName);
    void clear();
    const std::vector<HelpStarSpot>& stars() const { return m_stars; }
    int postsDrawn() const { return int(m_items.size()); }

    std::function<void(int postId)> onStarClick;   // an agent's star
    std::function<void()> onClick;                 // any click

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    struct Item {
        HelpPost post;
        QString caption;
        QRect box;
        int starTop = 0;
    };
    void layoutItems();
    std::vector<Item> m_items;
    std::vector<HelpStarSpot> m_stars;
    int m_faza = 0;
};

} // namespace kovra::shell
