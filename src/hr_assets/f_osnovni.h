#pragma once
// "Основни средства" (Tf_osnovni, f_osnovni): the one window of the
// fixed-asset register. "Промет": the groups, the current group's assets,
// the asset's card and movements, the code box, the search, the
// distribution over places and the write-off tools; "Прегледи": the cards,
// postings, inventory and book state as layouts or workbooks; "Амортизација":
// the bulk runs and the posting of the depreciation; "Табели": groups,
// places and revaluation coefficients. Every write goes through the
// register service (hr_assets/fixedassets.h); the window reopens DM3's lists
// afterwards.

#include "data/memtable.h"
#include "hr_assets/assetreports.h"
#include "hr_assets/fixedassets.h"
#include "ledger/journal/posting.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ledger {
class Dm1Schemes;
}

namespace kovra::hr_assets {

class Dm3Assets;

class Tf_osnovni : public ui::Form {
    Q_OBJECT
public:
    Tf_osnovni(shell::Dm1Shell& shell, Dm3Assets& dm, ledger::Dm1Schemes& schemes, QWidget* parent = nullptr);
    ~Tf_osnovni() override;

    QLabel* Label1;                 // the client's name
    QTabWidget* PageControl1;
    QWidget* TabPromet;
    QWidget* TabPregledi;
    QWidget* TabAmort;
    QWidget* TabTabeli;
    QStatusBar* StatusBar1;
    QTimer* Timer1;                 // the layout, once after a change

    // ---- "Промет"
    ui::DBGrid* DBGrid1;            // groups
    ui::DBGrid* DBGrid2;            // assets of the current group
    QLineEdit* Edit1;               // code box
    QPushButton* ButtonNov;         // "Нов"
    QCheckBox* CheckMozeNov;        // "Може нов"
    QLineEdit* EditBaraj;           // "барај"
    ui::DBGrid* DBGrid5;            // search hits
    QLineEdit* EdName;              // the card
    QLineEdit* EdOpis1;
    QLineEdit* EdOpis2;
    QLineEdit* EdOpis3;
    QLineEdit* EdNabaven;
    QLineEdit* EdDataNab;
    QLineEdit* EdKolicina;
    QLineEdit* EdInvBroj;
    QLineEdit* EdGrupa;
    QLineEdit* EdZabeleska;
    QLineEdit* EdStapka;
    QLineEdit* EdRezidualna;
    QCheckBox* CheckAktivno;
    ui::DBGrid* DBGrid3;            // movements
    QLineEdit* MvData;              // the movement in work
    QComboBox* MvDok;
    QLineEdit* MvMesto1;
    QLineEdit* MvKol1;
    QLineEdit* MvMesto2;
    QLineEdit* MvKol2;
    QLineEdit* MvNabavna;
    QLineEdit* MvIspravka;
    QLineEdit* MvNalog;
    QLineEdit* MvOpis;
    QPushButton* ButtonMvNov;       // "Нов промет"
    QPushButton* ButtonMvSave;      // "Зачувај промет"
    QPushButton* ButtonMvDelete;    // "Бриши промет"
    QLabel* LabelNabavna;           // totals
    QLabel* LabelIspravka;
    QLabel* LabelVrednost;          // "Сметководствена вредност"
    QWidget* TotalsShift;           // the 264 pixels the totals stand right of
    QLabel* LabelRaspredelba;       // "Распределба на основното средство"
    ui::DBGrid* DBGrid4;            // distribution over places
    QCheckBox* CheckKolicini;       // "Колони за количини"
    QLineEdit* EditDataEden;        // date of the one-asset runs
    QPushButton* ButtonAmoEden;     // "Спроведи амортизација за дата"
    QPushButton* ButtonRevEden;     // "Ревалоризација за дата"
    QPushButton* ButtonOtpDnevno;   // "Амортизација+Отпис/Оттуѓување"
    QPushButton* ButtonOtpAmo;      // "Амортизација+"
    QPushButton* ButtonOtpMesecno;  // "Рекалкулирај Амортизација+Отпис/Оттуѓување"
    QPushButton* ButtonKartica;     // "Картица"
    QPushButton* ButtonArh;         // "Поврзани документи со основното средство"
    QPushButton* ButtonUjp;         // "Номенкалтура УЈП"

    // ---- "Прегледи"
    QLineEdit* ME1;                 // "Од"
    QLineEdit* ME2;                 // "До"
    QComboBox* ComboDok;            // "Вид на книжење"
    QCheckBox* CheckAktivni;
    QCheckBox* CheckNeaktivni;
    QCheckBox* CheckPoGrupi;
    QCheckBox* CheckKolVoObzir;     // "Количина во обзир"
    QCheckBox* CheckExcel;          // "Во Excel"
    QCheckBox* CheckDescription;
    QCheckBox* CheckKolPoz;         // "Количина>0"
    QCheckBox* CheckKolNula;        // "Количина=0"
    QCheckBox* CheckSoKol;          // "Со количини"
    QCheckBox* CheckAmort;          // "Пресметка на амортизација"
    QCheckBox* CheckPoIme;          // "Подреди по име": the client's rediabc, shown
    QPushButton* ButtonSiteKartici;
    QPushButton* ButtonKnizenja;
    QPushButton* ButtonPopis;
    QPushButton* ButtonKnigovodstvena;
    QPushButton* ButtonUrnek;

    // ---- "Амортизација"
    QLineEdit* EditZaData;          // "За дата"
    QLineEdit* EditNalog;           // "Налог"
    QCheckBox* CheckMesecna;        // "Месечна амортизација": the client's ammd, shown
    QLineEdit* EditOpisKnizenje;    // description of the posting
    QLineEdit* EditNalogPreview;    // the preview's voucher box
    QPushButton* ButtonAmoSite;     // "Спроведи амортизација"
    QPushButton* ButtonAmoBrisi;    // "Бриши амортизација"
    QPushButton* ButtonRevSite;     // "Спроведи ревалоризација"
    QPushButton* ButtonRevBrisi;    // "Бриши ревалоризација"
    QPushButton* ButtonKontiraj;    // "Контирај"
    QPushButton* ButtonSprovedi;    // "Спроведи"
    ui::DBGrid* DBGridPreview;

    // ---- "Табели"
    ui::DBGrid* DBGridGrupi;
    ui::DBGrid* DBGridMesta;
    ui::DBGrid* DBGridReval;
    QPushButton* ButtonPredefinirani;   // "Активирај предефинирани групи"
    QPushButton* ButtonStapkiGrupa;     // "Смени стапки за сите средства од групата"
    QPushButton* ButtonStapkiPrazni;    // "Спроведи стапки ... кои немаат стапка"
    QLineEdit* TGrupa;                  // the group in work
    QLineEdit* TGrupaOpis;
    QLineEdit* TGrupaStapka;
    QLineEdit* TGrupaKontoD;
    QLineEdit* TGrupaKonto;
    QLineEdit* TGrupaKontoNab;
    QPushButton* ButtonGrupaSave;
    QLineEdit* TMesto;                  // the place in work
    QLineEdit* TMestoIme;
    QPushButton* ButtonMestoSave;

    // The current asset's distribution over places.
    data::MemTable Mos_mesto;
    data::DataSource DMos_mesto{&Mos_mesto};
    // The search hits.
    data::MemTable Mnaj_osn;
    data::DataSource DMnaj_osn{&Mnaj_osn};

    // The address of the regulation "Номенкалтура УЈП" opens (setting
    // hr_assets.regulation_url); empty: the button is disabled.
    QString regulationUrl;
    // Shows the document store on the asset's link (set by the module).
    std::function<void(const QString& kod, const QString& name)> showDocuments;

    // The main window's opening: periods, dates, voucher, predefined groups.
    void otvori();
    // The asset of `kod`: opened, or created in the current group while
    // "Може нов" is ticked; the lists follow it.
    void openCode(const QString& kod);
    void osn_raspredelba();
    void baraj_osn(const QString& text);
    void OsnUpdate();

    // Handlers.
    void Edit1Exit();
    void ButtonNovClick();
    void EditBarajExit();
    void DBGrid1CellClick();
    void DBGrid2CellClick();
    void DBGrid3CellClick();
    void DBGrid5CellClick();
    void ButtonMvNovClick();
    void ButtonMvSaveClick();
    void ButtonMvDeleteClick();
    void ButtonAmoEdenClick();
    void ButtonRevEdenClick();
    void writeOff(int how);
    void ButtonKarticaClick();
    void ButtonArhClick();
    void ButtonUjpClick();
    void ButtonSiteKarticiClick();
    void ButtonKnizenjaClick();
    void ButtonPopisClick();
    void ButtonKnigovodstvenaClick();
    void ButtonUrnekClick();
    void ButtonAmoSiteClick();
    void ButtonAmoBrisiClick();
    void ButtonRevSiteClick();
    void ButtonRevBrisiClick();
    void ButtonKontirajClick();
    void ButtonSprovediClick();
    void ButtonGrupaSaveClick();
    void ButtonMestoSaveClick();
    void Timer1Timer();

    // The code of the asset on the card (empty: none).
    QString currentCode() const { return m_kod; }
    qint64 currentMovement() const { return m_movementId; }
    // The workbook or layout the last report made (for the status bar and tests).
    const QString& lastWorkbook() const { return m_workbook; }
    const ledger::Preview& preview() const { return m_preview; }

protected:
    void FormActivate() override;
    QString helpLocation() const override;

private:
    FixedAssets service() const;
    AssetReports reports() const;
    ActivityFilter activity() const;
    // The period box's date, or nullopt after "Невалиден датум !".
    std::optional<QDate> dateOf(QLineEdit* box);
    void showCard(const std::optional<Asset>& a);
    void refreshLists();
    void reopenAsset();
    void positionOn(const QString& grupa, const QString& kod);
    void loadMovement(const Movement& m);
    void showLayout(const QString& name, const QString& dataset, std::shared_ptr<report::MemorySource> rows,
                    const QString& opis1 = {});
    void progress(const QString& text);

    shell::Dm1Shell& m_shell;
    Dm3Assets& m_dm;
    ledger::Dm1Schemes& m_schemes;
    QString m_kod;
    qint64 m_movementId = 0;
    QString m_workbook;
    ledger::Preview m_preview;
    bool m_loading = false;
};

extern Tf_osnovni* f_osnovni;

} // namespace kovra::hr_assets
