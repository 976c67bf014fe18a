/*
 * Lists the program's versions in a read-only grid over the versions dataset of Dm1Shell. The
 * constructor only binds the grid and sizes it; the rows are reopened at each activation.
 */
#include "shell/f_verzija.h"

#include "shell/dm1shell.h"
#include "ui/layout.h"

#include <QHeaderView>

namespace kovra::shell {

Tf_verzija* f_verzija = nullptr;

namespace {

constexpr int kLinesPerVersion = 3;
constexpr int kVersionsInView = 6;

} // namespace

Tf_verzija::Tf_verzija(Dm1Shell& dm, QWidget* parent) : ui::Form(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("f_verzija"));
    setCaption(QStringLiteral("Edition"));

    Label1 = create<QLabel>("Label1", QStringLiteral("Сите верзии на програмот со измени"));
    QFont heading = Label1->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    heading.setBold(true);
    Label1->setFont(heading);
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_dm.DQverzii);
    DBGrid1->setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("verzija"), QStringLiteral("Верзија"), 90).setFormat(QStringLiteral("dd-MM-yyyy"));
    DBGrid1->addColumn(QStringLiteral("Descr"), QStringLiteral("Измени"), 520);
    DBGrid1->setWordWrap(true);
    // The height follows the grid's own font, so the grid must exist first. With a line spacing of
    // 16 a row takes 16 * 3 + 8 = 56 pixels, and six rows ask for 336 before the header and the
    // last 4 are added.
    const int rowHeight = DBGrid1->fontMetrics().lineSpacing() * kLinesPerVersion + 8;
    DBGrid1->verticalHeader()->setDefaultSectionSize(rowHeight);
    DBGrid1->setMinimumHeight(rowHeight * kVersionsInView + DBGrid1->horizontalHeader()->sizeHint().height() + 4);

    ui::Box form = ui::Box::vertical(this);
    form.add(Label1).add(DBGrid1, 1);
    setMinimumWidth(660);

    if (!f_verzija)
        f_verzija = this;
}

Tf_verzija::~Tf_verzija()
{
    if (f_verzija == this)
        f_verzija = nullptr;
}

void Tf_verzija::FormActivate()
{
    // Reopening at each activation also picks up versions added since the window was last used.
    m_dm.reopenVersions();
    translate();
}

} // namespace kovra::shell
