/*
 * Shows the product, version and tenant, and carries two mouse switches. The constructor sets the
 * fixed texts and connects the picture and the title to their handlers; FormActivate fills in the
 * release date and the tenant from the data module at each activation. The switches act outside
 * the window: one shows the log window, the other changes the filter of the client list Qaktivni,
 * which belongs to Dm1Clients.
 */
#include "shell/f_about.h"

#include "core/formats.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/f_log.h"
#include "shell/glaven0.h"
#include "shell/version.h"
#include "ui/layout.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace kovra::shell {

// Set by the first window constructed and cleared when that same window is destroyed; null in
// between.
Tf_about* f_about = nullptr;

namespace {

const QString kMaskedFilter = QStringLiteral("maskiran=0");

// Draws the picture in code, with its proportions taken from size: at 96 the corner radius is 12
// and the letter is 57 pixels high, since 96 * 6 / 10 is cut to a whole number.
QPixmap emblem(int size)
{
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size, size);
    g.setColorAt(0, QColor(24, 86, 160));
    g.setColorAt(1, QColor(12, 44, 92));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, size, size), size / 8.0, size / 8.0);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(size * 6 / 10);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("K"));
    return pix;
}

} // namespace

void DoubleClickLabel::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit doubleClicked();
    // The base class still gets the event, whichever button was used.
    QLabel::mouseDoubleClickEvent(e);
}

Tf_about::Tf_about(Dm1Shell& dm, Dm1Clients& clients, QWidget* parent) : ui::Form(parent), m_dm(dm), m_clients(clients)
{
    setObjectName(QStringLiteral("f_about"));
    setCaption(QStringLiteral("About"));

    Image1 = create<DoubleClickLabel>("Image1");
    Image1->setPixmap(emblem(96));
    Image1->setFixedSize(96, 96);
    Label1 = create<ui::ClickLabel>("Label1", QStringLiteral("Kovra"));
    QFont title = Label1->font();
    title.setPointSizeF(title.pointSizeF() * 2.2);
    title.setBold(true);
    Label1->setFont(title);
    Label2 = create<QLabel>("Label2", productName());
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    Label3 = create<QLabel>("Label3", QStringLiteral("Version: ") + programVersion());
    Label4 = create<QLabel>("Label4", QStringLiteral("Last release:"));
    Label5 = create<QLabel>("Label5");
    Label6 = create<QLabel>("Label6");
    Label6->setFont(bold);
    Label7 = create<QLabel>("Label7");

    ui::Box form = ui::Box::vertical(this);
    ui::Box top = form.row();
    top.add(Image1, 0, Qt::AlignTop).spacing(16);
    ui::Box text = top.column(1);
    text.add(Label1).add(Label2).add(Label3);
    text.row().add(Label4).add(Label5).stretch();
    form.spacing(12);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    form.add(line);
    form.row().labelled(QStringLiteral("Биро:"), Label6, 1);
    form.row().labelled(QStringLiteral("Број:"), Label7, 1);
    setMinimumWidth(420);

    connect(Image1, &DoubleClickLabel::doubleClicked, this, [this] { ui::guard([this] { Image1DblClick(); }); });
    connect(Label1, &ui::ClickLabel::clicked, this, [this] { ui::guard([this] { Label1Click(); }); });

    // A second window leaves the pointer on the first, and the destructor clears it only for the
    // window it points to.
    if (!f_about)
        f_about = this;
}

Tf_about::~Tf_about()
{
    if (f_about == this)
        f_about = nullptr;
}

void Tf_about::FormActivate()
{
    Label5->setText(core::shortDateText(releaseDate()));
    // Either query may be closed or without a row before a tenant is chosen; the label is then
    // blanked, so no earlier tenant's text remains.
    const bool tenant = m_dm.Qknig.isActive() && !m_dm.Qknig.isEmpty();
    Label6->setText(tenant ? m_dm.Qknig.fieldByName(QStringLiteral("descr"))->asString() : QString());
    Label7->setText(m_dm.Qcomp.isActive() && !m_dm.Qcomp.isEmpty()
                        ? m_dm.Qcomp.fieldByName(QStringLiteral("KNIG"))->asString()
                        : QString());
}

void Tf_about::Image1DblClick()
{
    // Does nothing, without a message, when the main window or the log window doesn't exist or the
    // operator is not an administrator.
    if (!Glaven0 || !Glaven0->prava.isAdministrator() || !f_log)
        return;
    f_log->show();
    f_log->raise();
}

void Tf_about::Label1Click()
{
    data::Query& list = m_clients.Qaktivni;
    // An operator kept to one client keeps that restriction.
    if (Glaven0 && Glaven0->samoclient > 0)
        return;
    // The text is compared too, so only this window's own filter is switched off. The first click
    // sets maskiran=0 and hides the masked clients, the second shows them. Any other filter on the
    // list is replaced by the first click and is not restored by the second.
    if (list.filtered() && list.filterText() == kMaskedFilter) {
        list.setFiltered(false);
    } else {
        list.setFilterText(kMaskedFilter);
        list.setFiltered(true);
    }
}

} // namespace kovra::shell
