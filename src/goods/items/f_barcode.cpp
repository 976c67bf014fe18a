/*
 * Turns a pasted or scanned list of codes into rows of an in-memory table and moves those rows
 * into an open incoming document. Image2Click walks the text in Memo1 and appends a row to Mbar
 * for a new code; setting the barcode field fires barcodeChanged, which fills the row, and setting
 * itemno there fires itemnoChanged, which fills the description. transfer then reads Mbar and
 * writes document lines and serial rows through m_goods. Resolving a code also moves the shared
 * Qparts query, so the current item changes while a list is being taken. The caller sets povikano
 * before showing the form, because both the label and the final button depend on it.
 */
#include "goods/items/f_barcode.h"

#include "core/errors.h"
#include "core/formats.h"
#include "core/paths.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "goods/items/dm1_items.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStyle>

namespace kovra::goods {

// Null until it is assigned, so Button235Click tests it before use.
Tf_barcode* f_barcode = nullptr;

using core::Currency;
using data::FieldType;
using data::F;
using data::hasRows;
using data::startEdit;
using data::text;

QString scannedListFile(const QString& folder, const QDateTime& at)
{
    // The time is written with underscores because Windows file names cannot hold a colon. For 1
    // February at 09:05:07 the base is "barcodes 32 9_05_07": day 32 of the year, and an hour
    // without a leading zero.
    const QString base = QStringLiteral("barcodes %1 %2")
                             .arg(at.date().dayOfYear())
                             .arg(at.time().toString(QStringLiteral("H:mm:ss")).replace(u':', u'_'));
    const QDir dir(folder);
    QString path = dir.filePath(base + QStringLiteral(".txt"));
    // Counts up until a free name is found. If "barcodes 32 9_05_07.txt" and its "_2" form both
    // exist, the result ends in "_3.txt".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(base + QStringLiteral("_%1.txt").arg(n));
    return path;
}

Tf_barcode::Tf_barcode(shell::Dm1Shell& shell, shell::Dm1Clients& clients, Dm1Goods& goods, Dm1Items& items,
                       QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_clients(clients), m_goods(goods), m_items(items)
{
    setObjectName(QStringLiteral("f_barcode"));
    setCaption(QStringLiteral("Баркод скенер"));

    Mbar.setObjectName(QStringLiteral("Mbar"));
    Mbar.addFieldDef(QStringLiteral("barcode"), FieldType::String, 26);
    Mbar.addFieldDef(QStringLiteral("itemno"), FieldType::String, 20);
    Mbar.addFieldDef(QStringLiteral("icolor"), FieldType::String, 4);
    Mbar.addFieldDef(QStringLiteral("isize"), FieldType::String, 10);
    Mbar.addFieldDef(QStringLiteral("serialno"), FieldType::String, 30);
    Mbar.addFieldDef(QStringLiteral("klasa"), FieldType::Integer);
    Mbar.addFieldDef(QStringLiteral("kolicina"), FieldType::Currency);
    Mbar.addFieldDef(QStringLiteral("opisitem"), FieldType::String, 25);
    Mbar.createTable();
    // These two handlers form a chain: a new barcode sets itemno, and a new itemno sets opisitem.
    // Code that writes the barcode field therefore gets the rest of the row filled in as a side
    // effect.
    F(Mbar, "barcode")->onChange = [this](data::Field&) { barcodeChanged(); };
    F(Mbar, "itemno")->onChange = [this](data::Field&) { itemnoChanged(); };
    // The description is derived from the item code by itemnoChanged, so it is not a column for
    // typing.
    F(Mbar, "opisitem")->setReadOnly(true);

    Qrol_bar.setObjectName(QStringLiteral("Qrol_bar"));
    // Uses the same database connection as Qparts.
    Qrol_bar.setConnection(&m_goods.Qparts.connection());
    // The last condition keeps rolls stored without a barcode out of the result, whatever value
    // the parameter holds.
    Qrol_bar.setSql(QStringList{"select * from proizv_pm",
                                "where (knig=:knig) and (client=:client) and (barcode=:barcode) and (barcode>'')"});
    Qrol_bar.setReadOnly(true);

    StatusBar1 = create<QStatusBar>("StatusBar1");
    Memo1 = create<QPlainTextEdit>("Memo1");
    Memo1->setToolTip(QStringLiteral("Листа на скенирани бар кодови"));
    Image1 = create<QLabel>("Image1");
    Image1->setPixmap(style()->standardIcon(QStyle::SP_ArrowDown).pixmap(24, 24));
    Image1->setVisible(false);
    ui::onEnter(Memo1, [this] { Image1->setVisible(true); });
    ui::onExit(Memo1, [this] { Image1->setVisible(false); });

    // Takes a pointer to a member function, so one helper wires up the labels that act as buttons.
    // The click runs inside ui::guard.
    auto clickLabel = [this](const char* name, const QString& caption, void (Tf_barcode::*click)()) {
        auto* l = create<ui::ClickLabel>(name, caption);
        connect(l, &ui::ClickLabel::clicked, this, [this, click] { ui::guard([this, click] { (this->*click)(); }); });
        return l;
    };
    Image2 = clickLabel("Image2", QString(), &Tf_barcode::Image2Click);
    Image2->setPixmap(style()->standardIcon(QStyle::SP_ArrowRight).pixmap(32, 32));
    Image2->setToolTip(QStringLiteral("Превземи ја листата"));
    Label1 = clickLabel("Label1", QStringLiteral("Испразни листа"), &Tf_barcode::Label1Click);
    Label2 = clickLabel("Label2", QStringLiteral("За превземање кликни во листата"), &Tf_barcode::Label2Click);
    Label6 = clickLabel("Label6", QStringLiteral("Испразни листа"), &Tf_barcode::Label6Click);
    Label8 = clickLabel("Label8", QStringLiteral("0.00"), &Tf_barcode::Label8Click);
    Label7 = create<QLabel>("Label7");
    Label9 = create<QLabel>("Label9", QStringLiteral("0"));

    RadioButton1 = create<QRadioButton>("RadioButton1", QStringLiteral("1+1=1"));
    RadioButton2 = create<QRadioButton>("RadioButton2", QStringLiteral("1+1=2"));
    RadioButton3 = create<QRadioButton>("RadioButton3", QStringLiteral("1+1=1+1"));
    // The three modes differ in how a repeated code is treated. A unit barcode listed three times
    // gives one row of quantity 1 here, one row of quantity 3 under RadioButton2, and three rows
    // of quantity 1 under RadioButton3.
    RadioButton1->setChecked(true);

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&DMbar);
    DBGrid1->addColumns({{"barcode", "Баркод", 130},      {"itemno", "Код", 80},
                         {"icolor", "Color", 45},         {"isize", "Size", 50},
                         {"serialno", "Сериски број", 110}, {"klasa", "Класа", 45},
                         {"kolicina", "Количина", 70, false, "#,##0.00"},
                         {"opisitem", "Име на артиклот", 170, true}});
    // A code that stands for no item is marked.
    DBGrid1->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (col == 0 && DBGrid1->valueAt(row, QStringLiteral("itemno")).toString().isEmpty())
            s.background = Qt::yellow;
    };

    Button1 = create<QPushButton>("Button1", QStringLiteral("Превземи листа во материјално"));
    ui::onClick(Button1, [this] { Button1Click(); });

    ui::Box form = ui::Box::vertical(this);
    form.row().add(Label7).stretch().add(RadioButton1).add(RadioButton2).add(RadioButton3);
    ui::Box body = form.row(1);
    ui::Box left = body.column(1);
    left.row().add(new QLabel(QStringLiteral("Листа на скенирани бар кодови"), this)).stretch().add(Label1);
    left.add(Memo1, 1);
    left.row().add(Image1).add(Label2).stretch();
    body.add(Image2, 0, Qt::AlignVCenter);
    ui::Box right = body.column(3);
    right.row().stretch().add(Label6);
    right.add(DBGrid1, 1);
    right.row().add(Button1).stretch().add(Label9).spacing(16).add(Label8);
    form.add(StatusBar1);
    resize(900, 560);
}

// ---------------------------------------------------------------- resolving

ScanHit Tf_barcode::najpart_odbarkod(const QString& code)
{
    // The lookups run from the item's own barcode, through colour and size barcodes, to rolls, and
    // the first match returns. The last two run only when the client has the matching flag set. A
    // code that matches nothing gives a hit with an empty itemno, which is what callers test.
    ScanHit hit;
    if (code.isEmpty())
        return hit;
    const data::Session s = m_shell.scope();
    const QString kn_pgr = s.kn_pgr();

    // The item's own barcode.
    data::reopen(m_items.Qnajbarkod, {{"kn_pgr", kn_pgr}, {"barkod", code}});
    // A returned row counts only if its barcode equals the code exactly, so the decision does not
    // rest on how the database compares text.
    if (hasRows(m_items.Qnajbarkod) && text(m_items.Qnajbarkod, "barkod") == code) {
        // The item is opened first and its code is then read back from Qparts, so the order of
        // these two lines matters.
        m_items.openItem(text(m_items.Qnajbarkod, "itemno"));
        hit.itemno = text(m_goods.Qparts, "itemno");
        hit.kolicina = Currency::fromUnits(1);
        return hit;
    }

    // A colour/size barcode.
    if (m_clients.clientFlag(QStringLiteral("colorsize")) == 1) {
        data::reopen(m_items.Qnajbarcod_cs, {{"kn_pgr", kn_pgr}, {"barcod", code}});
        if (hasRows(m_items.Qnajbarcod_cs) && text(m_items.Qnajbarcod_cs, "barcod") == code) {
            data::reopen(m_goods.Qparts, {{"citemno", text(m_items.Qnajbarcod_cs, "citemno")}});
            hit.itemno = text(m_goods.Qparts, "itemno");
            hit.kolicina = Currency::fromUnits(1);
            hit.icolor = text(m_items.Qnajbarcod_cs, "icolor");
            hit.isize = text(m_items.Qnajbarcod_cs, "isize");
            // Besides the returned hit, the colour and size are left in m_items as the current
            // ones. A caller that resolves a code just to look at it changes that state too.
            m_items.nicolor = hit.icolor;
            m_items.nisize = hit.isize;
            const QString vidsize = text(m_goods.Qparts, "vidsize");
            if (!vidsize.isEmpty()) {
                // Finds the position of the size within the item's size group; if the size is
                // listed more than once, the lowest position is taken.
                auto rs = m_goods.Qparts.connection().query(
                    data::Sql("select b.red from sizes1 a join sizes2 b on (b.vidsize=a.vidsize)"
                              " where (a.vidsize=?) and (b.isize=?) order by b.red limit 1",
                              {vidsize, hit.isize}));
                // Positions up to 16 are accepted. With a higher one, or with no matching size,
                // nidx keeps the value it had.
                if (rs.next() && rs.value(0).toInt() <= 16)
                    m_items.nidx = rs.value(0).toInt();
            }
            return hit;
        }
    }

    // A paper-mill roll.
    if (m_clients.clientFlag(QStringLiteral("pmill")) == 1) {
        // A roll is looked up within the current knig and client. Unlike the two lookups above,
        // this one does not move Qparts; that happens later, when itemno is set in the row.
        data::reopen(Qrol_bar, {{"knig", s.knig}, {"client", s.client}, {"barcode", code}});
        if (hasRows(Qrol_bar)) {
            hit.itemno = text(Qrol_bar, "itemno");
            hit.serialno = text(Qrol_bar, "serialno");
            // The quantity comes from the roll's own record, so one scan of a roll can stand for
            // far more than one unit.
            hit.kolicina = F(Qrol_bar, "me4")->asCurrency();
            hit.klasa = F(Qrol_bar, "klasa")->asInteger();
        }
    }
    return hit;
}

void Tf_barcode::barcodeChanged()
{
    const QString code = F(Mbar, "barcode")->asString();
    // Clearing the barcode leaves the other columns of the row as they are.
    if (code.isEmpty())
        return;
    const ScanHit hit = najpart_odbarkod(code);
    if (!hit.itemno.isEmpty()) {
        // Setting itemno runs itemnoChanged. The remaining fields are written even when the hit
        // leaves them blank, so values from an earlier barcode in the same row do not survive.
        F(Mbar, "itemno")->setAsString(hit.itemno);
        F(Mbar, "icolor")->setAsString(hit.icolor);
        F(Mbar, "isize")->setAsString(hit.isize);
        F(Mbar, "serialno")->setAsString(hit.serialno);
        F(Mbar, "klasa")->setAsInteger(hit.klasa);
        F(Mbar, "kolicina")->setAsCurrency(hit.kolicina);
        return;
    }
    // Not a barcode: the item search, as typed into an item box.
    const int found = m_items.barajPart(text(m_goods.Qmag, "mag"), code, 1, QString());
    // An ambiguous search is treated like no result, since there is nobody to ask in the middle of
    // a list. The row keeps its code without an item, the grid paints it yellow, and transfer
    // skips it.
    if (found == NothingFound || found == SeveralByWords || found == SeveralByOem || !hasRows(m_goods.Qparts))
        return;
    F(Mbar, "itemno")->setAsString(text(m_goods.Qparts, "itemno"));
    F(Mbar, "kolicina")->setAsCurrency(Currency::fromUnits(1));
}

void Tf_barcode::itemnoChanged()
{
    const QString itemno = F(Mbar, "itemno")->asString();
    m_goods.postaviItemno(itemno, 1);
    // The lookup may end on no item or a different one, so the description is taken only if Qparts
    // now holds exactly this code. Otherwise it is blanked, and the 25 characters match the width
    // of the field.
    const bool found = !itemno.isEmpty() && text(m_goods.Qparts, "itemno") == itemno;
    F(Mbar, "opisitem")->setAsString(found ? text(m_goods.Qparts, "opis_item").left(25) : QString());
}

// ---------------------------------------------------------------- the lists

QString Tf_barcode::snimi_memo()
{
    const QString list = Memo1->toPlainText();
    // A list of nothing but spaces and line breaks counts as empty and leaves no file behind.
    if (list.trimmed().isEmpty())
        return {};
    QDir().mkpath(core::paths::tempDir());
    const QString path = scannedListFile(core::paths::tempDir(), m_shell.clock());
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write does
    // not leave half a list under the final name.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw core::FileError(QStringLiteral("Фајлот не може да се запише"), path);
    // The text box separates lines with a bare line feed; the file gets carriage return and line
    // feed.
    QStringList lines = list.split(u'\n');
    f.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    if (!f.commit())
        throw core::FileError(QStringLiteral("Фајлот не може да се запише"), path);
    return path;
}

void Tf_barcode::Image2Click()
{
    // The list is saved before it is processed, so a file that cannot be written throws here and
    // no row is added.
    snimi_memo();
    const QStringList lines = Memo1->toPlainText().split(u'\n');
    for (const QString& line : lines) {
        const QString code = line.trimmed();
        if (code.isEmpty())
            continue;
        StatusBar1->showMessage(code);
        // Resolved before the duplicate test because the 1+1=2 mode needs the quantity to add. For
        // a new code the lookup runs again in barcodeChanged when the row is appended.
        const ScanHit hit = najpart_odbarkod(code);
        // A successful locate also makes the found row current, and the quantity is then added to
        // that row.
        if (!RadioButton3->isChecked() && Mbar.locate(QStringLiteral("barcode"), code)) {
            if (RadioButton2->isChecked()) {
                // A code the search found (not a barcode) counts one a scan.
                const Currency more = !hit.itemno.isEmpty()                     ? hit.kolicina
                                      : !F(Mbar, "itemno")->asString().isEmpty() ? Currency::fromUnits(1)
                                                                                 : Currency();
                if (!startEdit(Mbar))
                    return;
                F(Mbar, "kolicina")->setAsCurrency(F(Mbar, "kolicina")->asCurrency() + more);
                Mbar.post();
            }
            continue;
        }
        Mbar.append();
        // This assignment fills the whole row through barcodeChanged, so it has to come between
        // the append and the post.
        F(Mbar, "barcode")->setAsString(code);
        Mbar.post();
    }
    Label8Click();
}

void Tf_barcode::Label8Click()
{
    Currency sum;
    const int kolicina = F(Mbar, "kolicina")->index();
    // Adds up the quantities by row index and also refreshes the row count in Label9. Code that
    // changes Mbar in bulk calls this afterwards, since nothing here updates the totals by itself.
    for (int row = 0; row < Mbar.rowCount(); ++row)
        sum += Mbar.currencyAt(row, kolicina);
    Label8->setText(core::formatFloat(QStringLiteral("#,##0.00"), sum));
    Label9->setText(QString::number(Mbar.rowCount()));
}

void Tf_barcode::Label1Click()
{
    // Saving comes first: if it throws, the clear below is not reached and the scanned codes stay
    // in the box.
    snimi_memo();
    Memo1->clear();
}

void Tf_barcode::Label2Click() { Memo1->setFocus(); }

void Tf_barcode::Label6Click()
{
    Mbar.emptyTable();
    Label8Click();
}

// ---------------------------------------------------------------- transfer

void Tf_barcode::Button1Click()
{
    // Only a form opened from an incoming document transfers; for the other values of povikano the
    // button just closes the form.
    if (povikano == 1)
        transfer();
    close();
}

bool Tf_barcode::transfer()
{
    // The pages are switched only if the f_vi form exists; the transfer itself works on the
    // queries and does not need it.
    if (f_vi) {
        f_vi->PG1->setCurrentIndex(Tf_vi::PageIncoming);
        f_vi->PageControl2->setCurrentIndex(0);
        f_vi->showNormal();
        f_vi->PageControl2->setCurrentIndex(5);
    }
    data::Query& lines = m_goods.Qvlez2;
    if (!hasRows(m_goods.Qvlez1) || !lines.isActive())
        return false;
    // Two tests, because a current line that already holds an item code must block the transfer as
    // well as counted records do.
    if (!text(lines, "itemno").isEmpty() || lines.recordCount() > 0) {
        ui::dialogs().message(kDocumentNotEmptyText);
        return false;
    }
    // The transfer writes as an importer: the serial rows need no typed
    // line quantity first.
    m_goods.flagimport = true;
    // The guard lowers the flag on every way out, including the early returns and exceptions
    // below.
    const auto lower = qScopeGuard([this] { m_goods.flagimport = false; });
    Mbar.checkBrowseMode();
    struct Row {
        QString itemno, serialno;
        int klasa;
        Currency kolicina;
    };
    std::vector<Row> rows;
    for (int r = 0; r < Mbar.rowCount(); ++r) {
        const QString itemno = Mbar.valueAt(r, F(Mbar, "itemno")->index()).toString();
        const Currency kolicina = Mbar.currencyAt(r, F(Mbar, "kolicina")->index());
        // Rows without an item and rows with a zero or negative quantity are left out, so
        // unresolved codes do not reach the document.
        if (itemno.isEmpty() || kolicina <= Currency())
            continue;
        rows.push_back({itemno, Mbar.valueAt(r, F(Mbar, "serialno")->index()).toString(),
                        Mbar.valueAt(r, F(Mbar, "klasa")->index()).toInt(), kolicina});
    }
    // Rows of one item share a line. Two plain rows of item A with 2 and 3 give one line with kol0
    // of 5; two rolls of A with their own serial numbers give one line and two serial rows, and
    // kol0 is not set here.
    for (const Row& r : rows) {
        const bool serial = !r.serialno.isEmpty();
        if (lines.locate(QStringLiteral("itemno"), r.itemno)) {
            // A later row of an item with a line adds its quantity there.
            if (!serial) {
                if (!startEdit(lines))
                    return false;
                {
                    data::FieldSelection typed(lines, QStringLiteral("kol0"));
                    F(lines, "kol0")->setAsCurrency(F(lines, "kol0")->asCurrency() + r.kolicina);
                }
                lines.post();
            }
        } else {
            lines.append();
            if (lines.lastOperationAborted())
                return false;
            {
                data::FieldSelection none(lines, {});
                F(lines, "itemno")->setAsString(r.itemno);
            }
            if (!serial) {
                data::FieldSelection typed(lines, QStringLiteral("kol0"));
                F(lines, "kol0")->setAsCurrency(F(lines, "kol0")->asCurrency() + r.kolicina);
            }
            lines.post();
            if (lines.lastOperationAborted())
                return false;
            // Runs after a new line is posted and before its serial rows are added.
            m_goods.applyIncomingLines();
        }
        if (!serial)
            continue;
        if (!m_goods.lineReadyForDetails())
            return false;
        data::Query& sb = m_goods.QvlezSB;
        if (!sb.isActive())
            sb.open();
        sb.append();
        if (sb.lastOperationAborted())
            return false;
        F(sb, "sbroj")->setAsString(r.serialno);
        F(sb, "klasa")->setAsInteger(r.klasa);
        // The serial quantity is a whole number, so a roll of 120.00 is stored as 120.
        F(sb, "kolvl")->setAsLargeInt(r.kolicina.roundToUnits());
        sb.post();
    }
    if (hasRows(lines)) {
        if (startEdit(lines))
            lines.post();
    }
    // The order is the documents first, then their serial rows, then sredi_nesred.
    m_goods.saveOpenDocuments();
    m_goods.applyIncomingSerials();
    m_goods.sredi_nesred();
    return true;
}

// ---------------------------------------------------------------- life cycle

void Tf_barcode::FormActivate()
{
    // Reads povikano on activation, which is why the opener has to set it before the form is
    // shown.
    Label7->setText(povikano == 1   ? QStringLiteral("Во влез")
                    : povikano == 2 ? QStringLiteral("Во излез")
                                    : QStringLiteral("Неопределено"));
}

void Tf_barcode::FormClose() { snimi_memo(); }

// ---------------------------------------------------------------- the opener

void Tf_vi::Button235Click()
{
    if (!f_barcode)
        return;
    // Must precede showNormal, since activation turns this value into the label and Button1Click
    // later decides by it.
    f_barcode->povikano = 1;
    f_barcode->showNormal();
    f_barcode->raise();
    f_barcode->activateWindow();
}

} // namespace kovra::goods
