#pragma once
// The work-order window's page "Сервис" ("Работен налог за СЕРВИС"): the
// current order as the job card of one vehicle visit (customer, vehicle,
// registration, chassis, odometer, intake and release, the job and the note
// on the work done, the state boxes), its material lines as the service
// lines, the vehicle's earlier jobs by registration, the search in this
// and last year's jobs, the job card print and the billing of the job into
// an invoice, a cash invoice or the retail bill (production/servicebilling.h).

#include "data/query.h"
#include "data/session.h"
#include "production/orderdesk.h"
#include "production/ordermaterials.h"
#include "production/servicebilling.h"
#include "ui/commandlabel.h"
#include "ui/dbgrid.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <functional>

namespace kovra::goods {
class Dm1Goods;
class Dm1Items;
} // namespace kovra::goods
namespace kovra::ledger { class Dm1Ledger; }
namespace kovra::retail { class Dm1Retail; }
namespace kovra::sales { class Dm1Sales; }

namespace kovra::production {

class Dm3Production;

// The current material line of `lines` as the work-order service writes it.
MaterialLine materialLineOf(const data::Dataset& lines);

class RnalService : public QWidget {
    Q_OBJECT
public:
    struct Context {
        std::function<data::Session()> session;
        std::function<QString()> kind;
        std::function<QString()> currentOrder;
        std::function<bool()> active;                          // "Сервис" is the window's page
        std::function<bool()> mayNew;                          // "Може нов"
        std::function<void(const std::function<void()>&)> run; // a change; the lists read again after it
        std::function<OrderDesk()> desk;
        std::function<OrderMaterials()> materials;
        std::function<void(const QString&)> numberBox;         // the window's number box rule on this text
        std::function<void(const QString&)> chooseOrder;       // makes an order current
        std::function<void(const QString&)> status;
        std::function<void()> partnerWindow;                   // the partner register on the customer
        std::function<QDateTime()> now;
    };
    // The writers billing goes through and the windows that show what it
    // formed; the production module sets them (empty: the button does
    // nothing beyond its message).
    struct Billing {
        sales::Dm1Sales* sales = nullptr;
        goods::Dm1Goods* goods = nullptr;
        retail::Dm1Retail* retail = nullptr;
        std::function<void()> showOutgoing;   // the material records on the outgoing page, "Може нов" ticked
        std::function<void()> printInvoice;   // the current issue's invoice print
        std::function<void()> readyRetail;    // the retail page with its day open and a bill current
    };

    RnalService(Context context, Dm3Production& dm3, goods::Dm1Items& items, ledger::Dm1Ledger& ledger,
                QWidget* parent = nullptr);

    Billing billing;

    // The current order into the boxes, and its history.
    void showOrder();
    // The vehicle's earlier jobs (only while the page is active and the
    // order has a registration).
    void vidi_prethodni();

    void ButtonNovClick();
    void EditBrojExit();
    void EditNaloziExit();        // "барај во налози"
    void EditKlientExit();        // "Барај клиент"
    void ButtonIstorijaClick();   // "Претходни интервенции на возилото"
    void LabelIzlezClick();       // "Дата на излез": release
    void stateBoxClick(QCheckBox* box, const char* flag);
    void ButtonFakturaClick();    // "Во фактура"
    void ButtonGotovinskaClick(); // "Во готовинска ф."
    void ButtonMaloClick();       // "Во малопродажба"
    void ButtonKopirajClick();    // "Копирај во нов налог"
    void ButtonPecatiClick();     // "Печати налог"
    void EditBarajExit();         // item search into a new service line
    void lineBoxExit();           // "Кол" and "Цена" of the current line
    void lineToBoxes();

    QLineEdit* EditBroj;
    QPushButton* ButtonNov;
    QLineEdit* EditNalozi;
    ui::DBGrid* DBGridNajdeni;    // jobs found
    ui::ClickLabel* LabelKlient;
    QLineEdit* EditKlient;
    QLabel* TextKlient;
    QLineEdit* EditObjekt;        // "Возило"
    QLineEdit* EditRegistracija;  // "Рег. таблица"
    QLineEdit* EditSasija;        // "VIN шасија бр."
    QLineEdit* EditKm;            // "Бројчаник КМ"
    QLineEdit* EditPriem;         // "Дата на прием"
    ui::ClickLabel* LabelIzlez;   // "Дата на излез"
    QLineEdit* EditIzlez;
    QLineEdit* EditOpis1;         // "Налог за работење"
    QLineEdit* EditOpis2;         // "Забелешка за извршената активност"
    QLabel* TextVkupno;
    QCheckBox* CheckAktiven;
    QCheckBox* CheckZavrsen;      // "Завршен сервис"
    QCheckBox* CheckPredaden;     // "Предаден на клиент"
    QCheckBox* CheckInter;        // "Интер/Гаран"
    QToolButton* ButtonIstorija;
    ui::DBGrid* DBGridIstorija;   // the vehicle's earlier jobs
    QLineEdit* EditBaraj;
    ui::DBGrid* DBGridStavki;     // service lines
    QLineEdit* EditKol;
    QLineEdit* EditCena;
    QPushButton* ButtonFaktura;
    QPushButton* ButtonGotovinska;
    QPushButton* ButtonMalo;
    QPushButton* ButtonKopiraj;
    QPushButton* ButtonPecati;
    ui::DBGrid* DBGridFirmi;      // partners found
    ui::DBGrid* DBGridArtikli;    // items found

    data::Query Qporegist;        // the vehicle's jobs of the kind, every year
    data::DataSource DQporegist{&Qporegist};
    data::Query Qnajservis;       // jobs of this and last year found
    data::DataSource DQnajservis{&Qnajservis};

private:
    QString field(const char* name) const;
    void cardExit(QLineEdit* box, const char* column, bool date);
    void najdeniPicked();
    void partnerPicked();
    void itemPicked();
    void addItem(const QString& itemno);
    void bill(ServiceBill kind);
    void takeVehicle(const OrderDesk::Vehicle& v);

    Context m_ctx;
    Dm3Production& m_dm3;
    goods::Dm1Items& m_items;
    ledger::Dm1Ledger& m_ledger;
    data::Session m_writer;
    qint64 m_boxLine = 0;   // the line "Кол" and "Цена" were filled from
};

} // namespace kovra::production
