#pragma once
// The barcode scanner form (Tf_barcode, f_barcode, "Баркод скенер"): the
// scanner types codes into the scanned list, every list taken, emptied or
// left on closing is kept as a text file in the temp folder, each code is
// resolved to an item (its barcode, a colour/size barcode, a paper-mill
// roll) in the transfer list, and the transfer list goes into an empty
// incoming document as lines and serial numbers.

#include "core/currency.h"
#include "data/memtable.h"
#include "data/query.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QDateTime>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::goods {

class Dm1Goods;
class Dm1Items;

// What one scanned code stands for; an empty item code when nothing.
struct ScanHit {
    QString isize;
    QString itemno;
    int klasa = 0;
    core::Currency kolicina;
    QString serialno;
    QString icolor;
};

// The saved copy of a scanned list: "barcodes " + day of the year + " " +
// the time with "_" for ":" + ".txt" in `folder`; a name taken already (a
// second save within the same second) gets "_2", "_3"... before ".txt".
QString scannedListFile(const QString& folder, const QDateTime& at);

class Tf_barcode : public ui::Form {
    Q_OBJECT
public:
    Tf_barcode(shell::Dm1Shell& shell, shell::Dm1Clients& clients, Dm1Goods& goods, Dm1Items& items,
               QWidget* parent = nullptr);

    // Who opened the form: 1 an incoming document, 2 an outgoing one.
    int povikano = 0;

    QPlainTextEdit* Memo1;      // "Листа на скенирани бар кодови"
    QLabel* Image1;             // shown while the scanned list has the focus
    QLabel* Image2;             // takes the scanned list into the transfer list
    QLabel* Label1;             // "Испразни листа" (scanned list)
    QLabel* Label2;             // "За превземање кликни во листата"
    QLabel* Label6;             // "Испразни листа" (transfer list)
    QLabel* Label7;             // the mode
    QLabel* Label8;             // sum of the quantities
    QLabel* Label9;             // number of rows
    QRadioButton* RadioButton1; // "1+1=1"
    QRadioButton* RadioButton2; // "1+1=2"
    QRadioButton* RadioButton3; // "1+1=1+1"
    ui::DBGrid* DBGrid1;        // the transfer list
    QPushButton* Button1;       // "Превземи листа во материјално"
    QStatusBar* StatusBar1;

    data::MemTable Mbar;        // the transfer list
    data::DataSource DMbar{&Mbar};
    data::Query Qrol_bar;       // a paper-mill roll by its barcode

    // Resolves one code: the item's barcode, a colour/size barcode (which
    // also sets the current colour, size and size position), a paper-mill
    // roll. An empty code gives nothing.
    ScanHit najpart_odbarkod(const QString& code);
    // Saves the scanned list when it is not empty; the file written, or "".
    QString snimi_memo();

    void Image2Click();
    void Label1Click();
    void Label2Click();
    void Label6Click();
    void Label8Click();
    void Button1Click();

protected:
    void FormActivate() override;
    void FormClose() override;

private:
    void barcodeChanged();
    void itemnoChanged();
    // Transfers the rows into the open incoming document; false with the
    // message when the document is not empty.
    bool transfer();

    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    Dm1Goods& m_goods;
    Dm1Items& m_items;
};

extern Tf_barcode* f_barcode;

inline const QString kDocumentNotEmptyText = QStringLiteral("Tekovniot dokument ne e prazen");

} // namespace kovra::goods
