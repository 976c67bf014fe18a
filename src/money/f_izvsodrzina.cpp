/*
 * Lets the user look through one folder of bank statement files, read a file's text and delete
 * files one at a time or all together. The constructor builds and wires the widgets and then shows
 * the default folder. Listing, reading and deleting go through m_folder, and after a deletion
 * readFolder asks it for its files again, so the list is never patched by hand. The table of banks
 * and file names is reading matter for the user and plays no part in choosing files here.
 */
#include "money/f_izvsodrzina.h"

#include "money/statement_import.h"
#include "office/desktop.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QDir>
#include <QHeaderView>

namespace kovra::money {

Tf_izvsodrzina* f_izvsodrzina = nullptr;

// Names go one to a line under the heading: "X" with a and b gives "X:", then "a", then "b". No
// names give an empty string, which BitBtn1Click takes to mean that nothing failed.
QString filesNotDone(const QString& what, const QStringList& names)
{
    if (names.isEmpty())
        return {};
    return what + QStringLiteral(":\n") + names.join(u'\n');
}

Tf_izvsodrzina::Tf_izvsodrzina(QWidget* parent) : ui::Form(parent), m_folder(StatementImport::defaultFolder())
{
    setObjectName(QStringLiteral("f_izvsodrzina"));
    setCaption(QStringLiteral("Фајлови за импорт"));
    Label1 = create<QLabel>("Label1");
    QFont big = Label1->font();
    big.setBold(true);
    Label1->setFont(big);
    FLB1 = create<QListWidget>("FLB1");
    Memo1 = create<QPlainTextEdit>("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Label2 = create<QLabel>("Label2", QStringLiteral("Банки и можни фајлови"));
    const QList<QPair<QString, QString>> banks{
        {QStringLiteral("Стопанска"), QStringLiteral("STB_Statement_200*.txt")},
        {QStringLiteral("Комерцијална"), QStringLiteral("DownIzvodZaPeriod.300, VDownIzvodZaPeriod.300, zbirenIzvod.300, zbirenVodecki.300")},
        {QStringLiteral("Капитал"), QStringLiteral("kartica za period od *.xls")},
        {QStringLiteral("НЛБ, Шпаркасе, Охридска"), QStringLiteral("DpsStatement*.txt")},
        {QStringLiteral("ХАЛК"), QStringLiteral("####*.txt")},
        {QStringLiteral("Прокредит"), QStringLiteral("ban___380*.xls   380*.xls")},
        {QStringLiteral("УНИ "), QStringLiteral("ISA*MKD.xls")},
        {QStringLiteral("Стопанска Битола"), QStringLiteral("50*.txt")},
        {QStringLiteral("TTK"), QStringLiteral("TTK_brojsmetka_brojizvod.txt")},
        {QStringLiteral("Еуростандард"), QStringLiteral("Izvod###.dat")},
        {QStringLiteral("Силк роуд"), QStringLiteral("brojsmetka data.txt")},
        {QStringLiteral("Трезор"), QStringLiteral("Izvod*.xls")},
    };
    StringGrid1 = create<QTableWidget>("StringGrid1");
    StringGrid1->setColumnCount(2);
    StringGrid1->setRowCount(int(banks.size()));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Банка"), QStringLiteral("Фајлови")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The table takes ownership of the items passed to setItem, so they are not deleted here.
    for (int r = 0; r < banks.size(); ++r) {
        StringGrid1->setItem(r, 0, new QTableWidgetItem(banks[r].first));
        StringGrid1->setItem(r, 1, new QTableWidgetItem(banks[r].second));
    }
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    StringGrid1->setColumnWidth(0, 170);
    Label3 = create<QLabel>("Label3", QStringLiteral("(чисти TXT фајлови директно од банка, не МТ940, ексцелските се Excel "
                                                     "2003, може повеќе фајлови од иста банка во еден импорт)"));
    Label3->setWordWrap(true);
    BitBtn1 = create<QPushButton>("BitBtn1", QStringLiteral("Очисти фолдер"));
    BitBtn2 = create<QPushButton>("BitBtn2", QStringLiteral("Избриши 1 фајл"));
    Button1 = create<QPushButton>("Button1", QStringLiteral("Отвори фолдер"));

    ui::Box form = ui::Box::vertical(this);
    form.add(Label1);
    ui::Box body = form.row(1);
    ui::Box list = body.column(1);
    list.add(FLB1, 1);
    list.row().add(BitBtn1).add(BitBtn2).add(Button1).stretch();
    ui::Box right = body.column(2);
    right.add(Memo1, 2).add(Label2).add(StringGrid1, 1).add(Label3);
    resize(900, 560);

    ui::onClick(BitBtn1, [this] { BitBtn1Click(); });
    ui::onClick(BitBtn2, [this] { BitBtn2Click(); });
    ui::onClick(Button1, [this] { Button1Click(); });
    connect(FLB1, &QListWidget::itemClicked, this, [this] { FLB1Click(); });
    // This comes last because setFolder writes to Label1, FLB1 and Memo1, which must exist by
    // then.
    setFolder(m_folder.path());
}

// m_folder is replaced before readFolder runs, since the list is filled from it.
void Tf_izvsodrzina::setFolder(const QString& folder)
{
    m_folder = StatementFolder(folder);
    Label1->setText(QStringLiteral("Фајлови во  ") + QDir::toNativeSeparators(folder));
    readFolder();
}

// Activation lists the folder again, so files copied in meanwhile appear. The picked file and its
// text are dropped.
void Tf_izvsodrzina::FormActivate() { readFolder(); }

void Tf_izvsodrzina::readFolder()
{
    // Clearing destroys the items, so an item pointer taken before this call must not be used
    // after it. The memo is emptied too, because no file is picked any more.
    FLB1->clear();
    FLB1->addItems(m_folder.files());
    Memo1->clear();
}

void Tf_izvsodrzina::FLB1Click()
{
    // Without a current item the memo keeps what it shows.
    if (QListWidgetItem* item = FLB1->currentItem())
        Memo1->setPlainText(m_folder.text(item->text()));
}

void Tf_izvsodrzina::BitBtn1Click()
{
    // The folder is asked and not the list on screen, which may be out of date. An empty folder
    // raises no question.
    if (m_folder.files().isEmpty())
        return;
    if (!ui::dialogs().confirm(QStringLiteral("Да се избришат сите фајлови од фолдерот %1 ?")
                                   .arg(QDir::toNativeSeparators(m_folder.path()))))
        return;
    // clear() returns the names it could not delete. The list is refreshed before the message, so
    // the remaining files are already visible behind it.
    const QString failed = filesNotDone(QStringLiteral("Не може да се избришат"), m_folder.clear());
    readFolder();
    if (!failed.isEmpty())
        ui::dialogs().message(failed);
}

void Tf_izvsodrzina::BitBtn2Click()
{
    QListWidgetItem* item = FLB1->currentItem();
    if (!item)
        return;
    // The name is copied because readFolder destroys the item, while the message below still needs
    // the name.
    const QString name = item->text();
    const bool removed = m_folder.remove(name);
    readFolder();
    if (!removed)
        ui::dialogs().message(filesNotDone(QStringLiteral("Не може да се избрише"), {name}));
}

void Tf_izvsodrzina::Button1Click() { office::Desktop::instance().openFolder(m_folder.path()); }

} // namespace kovra::money
