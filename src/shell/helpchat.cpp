/*
 * Lays a ticket's posts out once as stacked boxes, then reuses that geometry for painting and for
 * click tests. setChat fills m_items and calls layoutItems, which places the boxes and rebuilds
 * m_stars; paintEvent only reads the result, and mousePressEvent hands m_stars to helpStarAt.
 * Because nothing is measured while painting, a change to the posts needs a new layout before the
 * next paint.
 */
#include "shell/helpchat.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <map>

namespace kovra::shell {

namespace {

constexpr int kBoxWidth = 220;
constexpr int kRequesterX = 50;
constexpr int kAgentX = 18;

QFont captionFont()
{
    QFont f;
    f.setPointSize(7);
    return f;
}

} // namespace

int helpStarAt(const std::vector<HelpStarSpot>& stars, const QPoint& canvasPos)
{
    // These limits follow from the layout: an agent box starts at 18 and is 220 wide, so its
    // right() is 237 and paintEvent draws the star at 246. Changing kAgentX or kBoxWidth means
    // changing them too.
    if (canvasPos.x() < 240 || canvasPos.x() > 260)
        return 0;
    for (const HelpStarSpot& s : stars)
        if (canvasPos.y() > s.top - 5 && canvasPos.y() < s.top + 25)
            return s.postId;
    return 0;
}

HelpChatCanvas::HelpChatCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ChatCanvas"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setMinimumWidth(300);
}

void HelpChatCanvas::clear()
{
    m_items.clear();
    m_stars.clear();
    setMinimumHeight(0);
    update();
}

void HelpChatCanvas::setChat(std::vector<HelpPost> posts, int faza, const QString& requester,
                             const std::function<QString(const QString&)>& agentName)
{
    m_items.clear();
    m_faza = faza;
    if (faza == 2 || faza == 3) {
        const QLocale locale;
        for (HelpPost& p : posts) {
            Item it;
            const QString time = locale.toString(p.datavreme.time(), QLocale::ShortFormat);
            // The caption must be built before p is moved into the item, since it reads p's code
            // and time. Without an agentName function the bare code is shown.
            it.caption = (p.fromRequester() ? requester : (agentName ? agentName(p.operator1) : p.operator1))
                         + QStringLiteral("  ") + time;
            it.post = std::move(p);
            m_items.push_back(std::move(it));
        }
    }
    layoutItems();
    update();
}

void HelpChatCanvas::layoutItems()
{
    m_stars.clear();
    const QFontMetrics fm(font());
    int y = 10;
    for (Item& it : m_items) {
        const int x = it.post.fromRequester() ? kRequesterX : kAgentX;
        y += 18;
        const QRect need = fm.boundingRect(QRect(0, 0, kBoxWidth, 100000), Qt::TextWordWrap, it.post.konverz);
        // Rounds the measured height up to whole lines, at least one. With a line spacing of 15, a
        // height of 45 gives (45 + 14) / 15 = 3 lines and a box 3 * 13 + 10 = 49 high.
        const int lines = std::max(1, (need.height() + fm.lineSpacing() - 1) / fm.lineSpacing());
        it.box = QRect(x, y, kBoxWidth, lines * 13 + 10);
        it.starTop = y;
        // A requester's star is painted but gets no spot here, so clicks cannot hit it.
        if (!it.post.fromRequester())
            m_stars.push_back({it.starTop, it.post.id});
        y += it.box.height() + 14;
    }
    setMinimumHeight(y + 10);
}

void HelpChatCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (const Item& it : m_items) {
        const bool mine = it.post.fromRequester();
        const int captionX = mine ? 53 : 21;
        p.setFont(captionFont());
        p.setPen(Qt::gray);
        p.drawText(QPoint(captionX, it.box.top() - 6), it.caption);
        QColor back = mine ? (m_faza == 2 ? QColor(0x2e, 0x9e, 0x4f) : QColor(0x8a, 0x8a, 0x8a)) : QColor(0xe6, 0xe6, 0xe6);
        QPainterPath bubble;
        bubble.addRoundedRect(it.box.adjusted(-5, -4, 5, 4), 8, 8);
        p.fillPath(bubble, back);
        p.setFont(font());
        p.setPen(mine ? Qt::white : Qt::black);
        p.drawText(it.box.adjusted(0, 3, 0, 0), Qt::TextWordWrap, it.post.konverz);
        QFont star = font();
        star.setPointSize(12);
        p.setFont(star);
        p.setPen(it.post.procitano == 1 ? Qt::red : Qt::gray);
        p.drawText(QPoint(it.box.right() + 9, it.starTop + 16),
                   it.post.procitano == 1 ? QStringLiteral("★") : QStringLiteral("☆"));
    }
}

void HelpChatCanvas::mousePressEvent(QMouseEvent* e)
{
    const int id = helpStarAt(m_stars, e->position().toPoint());
    if (id && onStarClick)
        onStarClick(id);
    if (onClick)
        onClick();
}

} // namespace kovra::shell
