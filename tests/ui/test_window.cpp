/*
 * Builds the window shared by the tests and the screenshot program: a query over a small table, an
 * in-memory list of ten groups, and bound controls on two tab pages. createTable() must run before
 * the window is first shown, since FormShow() opens the query. The grid, edits, text, check box
 * and navigator use one data source, so they all work on the same current record. Deleting a row
 * asks first, and the search box looks for its text when the focus leaves it.
 */
#include "test_window.h"

#include "support/testdb.h"
#include "ui/layout.h"

namespace kovra::test {

using data::FieldType;

// Drops and recreates the table, so the ids start at 1 again and earlier changes are gone. It
// needs no window.
void Tf_proba::createTable()
{
    data::Connection& c = db();
    c.exec(QStringLiteral("DROP TABLE IF EXISTS ui_stavki"));
    c.exec(QStringLiteral("CREATE TABLE ui_stavki (id INT AUTO_INCREMENT PRIMARY KEY, naziv VARCHAR(40) NOT NULL,"
                          " kolicina DECIMAL(12,2) NOT NULL DEFAULT 0, aktiven CHAR(1) NOT NULL DEFAULT '0',"
                          " datum DATE NULL) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"));
    // The rows get ids 1 to 3 in this order, and the tests look them up by those ids. The third
    // has no date and an amount over a thousand, to cover the empty cell and the bold one.
    c.exec(QStringLiteral("INSERT INTO ui_stavki (naziv, kolicina, aktiven, datum) VALUES"
                          " ('Брашно', 12.5, '1', '2024-03-05'),"
                          " ('Шеќер', 3, '0', '2024-03-06'),"
                          " ('Жито', 1250.75, '1', NULL)"));
}

Tf_proba::Tf_proba(QWidget* parent)
    : ui::Form(parent)
{
    setCaption(QStringLiteral("Проба на прозорец"));

    Qstavki = new data::Query(this);
    Qstavki->setObjectName(QStringLiteral("Qstavki"));
    // The fixed order makes grid row 0 the record with id 1. The id is selected although its
    // column is hidden, because it is the key field set below.
    Qstavki->setSql(QStringLiteral("select id, naziv, kolicina, aktiven, datum from ui_stavki order by id"));
    Qstavki->setUpdatingTable(QStringLiteral("ui_stavki"));
    Qstavki->setKeyFields(QStringLiteral("id"));
    writesUnguarded(*Qstavki);
    DQstavki = new data::DataSource(Qstavki, this);

    Mgrupi = new data::MemTable(this);
    // The field has to be defined before createTable(), and the records 0 to 9 can be added only
    // after it.
    Mgrupi->addFieldDef(QStringLiteral("grupa"), FieldType::Integer);
    Mgrupi->createTable();
    for (int g = 0; g < 10; ++g) {
        Mgrupi->append();
        Mgrupi->fieldByName(QStringLiteral("grupa"))->setAsInteger(g);
        Mgrupi->post();
    }
    // Appending leaves the cursor on the last group, so it is put back on the first.
    Mgrupi->first();
    DMgrupi = new data::DataSource(Mgrupi, this);

    PageControl1 = create<QTabWidget>("PageControl1");
    TabSheet1 = create<QWidget>("TabSheet1");
    TabSheet2 = create<QWidget>("TabSheet2");
    DBCtrlGrid1 = create<ui::DBCtrlGrid>("DBCtrlGrid1");
    Edit1 = create<QLineEdit>("Edit1");
    DBEdit1 = create<ui::DBEdit>("DBEdit1");
    DBEdit2 = create<ui::DBEdit>("DBEdit2");
    DBText1 = create<ui::DBText>("DBText1");
    DBCheckBox1 = create<ui::DBCheckBox>("DBCheckBox1", QStringLiteral("Активен"));
    DBNavigator1 = create<ui::DBNavigator>("DBNavigator1");
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    Button1 = create<QPushButton>("Button1", QStringLiteral("Бриши ставка"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("Затвори"));

    DBCtrlGrid1->setDataSource(DMgrupi);
    DBCtrlGrid1->setFields({QStringLiteral("grupa")});
    Edit1->setPlaceholderText(QStringLiteral("назив или дел од него"));
    DBEdit1->setDataSource(DQstavki);
    DBEdit1->setDataField(QStringLiteral("naziv"));
    DBEdit1->setPostOnExit(true);
    DBEdit2->setDataSource(DQstavki);
    DBEdit2->setDataField(QStringLiteral("datum"));
    DBText1->setDataSource(DQstavki);
    DBText1->setDataField(QStringLiteral("kolicina"));
    DBCheckBox1->setDataSource(DQstavki);
    DBCheckBox1->setDataField(QStringLiteral("aktiven"));
    // These match the CHAR(1) values stored in aktiven, the same ones the yes/no column of the
    // grid shows.
    DBCheckBox1->setValues(QStringLiteral("1"), QStringLiteral("0"));
    DBNavigator1->setDataSource(DQstavki);
    DBGrid1->setDataSource(DQstavki);
    // The order of these calls fixes the column numbers: kolicina is 1, aktiven 3 and the hidden
    // id 4. The draw hook below and the tests use these numbers.
    DBGrid1->addColumn(QStringLiteral("naziv"), QStringLiteral("Назив на ставката"));
    DBGrid1->addColumn(QStringLiteral("kolicina"), QStringLiteral("Количина")).setFormat(QStringLiteral("#,##0.00"));
    DBGrid1->addColumn(QStringLiteral("datum"), QStringLiteral("Датум"));
    DBGrid1->addColumn(QStringLiteral("aktiven"), QStringLiteral("Акт.")).setYesNo();
    DBGrid1->addColumn(QStringLiteral("id"), QStringLiteral("Шифра")).setVisible(false);
    // Reads the amount of the row being drawn, not of the current record. 1250.75 is drawn bold,
    // 12.5 is not, and exactly 1000 would not be either.
    DBGrid1->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (col == 1 && DBGrid1->valueAt(row, QStringLiteral("kolicina")).toDouble() > 1000)
            s.setBold(true);
    };

    ui::Box form = ui::Box::vertical(this);
    form.row().labelled(QStringLiteral("Група:"), DBCtrlGrid1).stretch();
    form.add(PageControl1, 1);
    ui::Box items = ui::Box::page(PageControl1, TabSheet1, QStringLiteral("Ставки"));
    items.row().labelled(QStringLiteral("Барај:"), Edit1, 1).add(DBNavigator1);
    items.add(DBGrid1, 1);
    // The check box carries its own text, so its label is left empty.
    ui::Box::page(PageControl1, TabSheet2, QStringLiteral("Детали"))
        .fields()
        .add(QStringLiteral("Назив:"), DBEdit1)
        .add(QStringLiteral("Датум:"), DBEdit2)
        .add(QStringLiteral("Количина:"), DBText1)
        .add(QString(), DBCheckBox1);
    form.buttons({Button1, Button2});

    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(Button2, [this] { close(); });
    ui::onExit(Edit1, [this] { Edit1Exit(); });
    resize(640, 420);
}

void Tf_proba::FormShow()
{
    // Showing the window again must not open a query that is already active.
    if (!Qstavki->isActive())
        Qstavki->open();
}

void Tf_proba::FormActivate() { ++activations; }

void Tf_proba::Button1Click()
{
    // With no record there is no name to put in the question and nothing to delete.
    if (Qstavki->isEmpty())
        return;
    // Only Yes goes on to the delete; any other answer, such as Cancel, leaves the row alone.
    if (ui::dialogs().question(QStringLiteral("Да се избрише ставката ") + Qstavki->fieldByName("naziv")->asString()
                               + QStringLiteral("?"))
        != ui::Answer::Yes)
        return;
    Qstavki->remove();
}

void Tf_proba::Edit1Exit()
{
    const QString word = Edit1->text().trimmed();
    // A blank search is skipped without a message. Otherwise part of a name in either case is
    // enough, so "бра" finds Брашно, and the message appears only when nothing matches.
    if (!word.isEmpty() && !Qstavki->locate(QStringLiteral("naziv"), word,
                                            data::LocateOptions(data::LocateOption::CaseInsensitive)
                                                | data::LocateOption::PartialKey))
        ui::dialogs().message(QStringLiteral("Не постои избор"));
}

} // namespace kovra::test
