#pragma once
// The keys that tie a goods document together and the movement of its lines:
// a header's key `dokbroj1`, its printed number `cbroj`, the warehouse and
// kind keys, and what a line's quantity does to stock under its kind's flags.

#include "core/currency.h"

#include <QDateTime>
#include <QString>

namespace kovra::goods {

// "-" and the last two digits of the year: 2025 gives "-25".
QString cg2(int godina);
// kcg#mag#dok#broj, the number without leading zeros.
QString dokbroj1(const QString& kcg, const QString& mag, const QString& dok, qint64 broj);
// The number padded to five digits (a longer one as it is), the year part
// and the warehouse's sign: 17, "-25", "" give "00017-25".
QString cbroj(qint64 broj, const QString& cg2, const QString& znak);
QString magdok(const QString& mag, const QString& dok);
// tenant#client#mag, the warehouse's key.
QString cmag(int knig, int client, const QString& mag);

// What a header's number decides.
struct NumberedHeader {
    QString kcg;
    int godina = 0;
    QString mag;
    QString magVid;     // the warehouse's kind letter (mag.vid)
    QString znak;       // the warehouse's sign
    QString dok;
    QString dokOpis;    // the kind's description
    qint64 broj = 0;
};
struct HeaderKeys {
    QString dokbroj1;
    QString cbroj;
    QString opis;
    // Only a buy-off in a wholesale warehouse numbers its invoice text:
    // year, the number in six digits and the sign.
    bool hasFaktura = false;
    QString faktura;
};
HeaderKeys headerKeys(const NumberedHeader& h);

// What a new header starts with besides its number.
struct NewHeader {
    int knig = 0;
    int client = 0;
    int godina = 0;
    QString kcg;
    QString mag;
    QString magVid;       // the warehouse's kind letter
    QString znak;         // the warehouse's sign
    QString dok;
    QString dokOpis;      // the kind's description
    QString magdok;       // the kind row's key
    QString userId;
    int imarabat = 0;     // the kind row's f2
    QDateTime now;
    core::Currency kurs;  // the rate of the default currency on `now` moved into the year
    QDate data;           // the date, when not today moved into the year (a document formed from another)
};

struct CreatedHeader {
    qint64 broj = 0;
    QString dokbroj1;
    bool created = false;   // false: the number existed and is opened
};

// The class and movement flags of a kind (table dok).
struct KindFlags {
    int vid = 0;
    int mat = 0;
    int dol = 0;
    int pob = 0;
    int dol2 = 0;
    int pob2 = 0;
};
enum KindClass { Receipts = 1, Issues = 2 };

struct LineMovement {
    core::Currency kol_vl, kol_iz, kol_vl2, kol_iz2;
    core::Currency dolguva_m1, pobaruva_m1, dolguva_m2, pobaruva_m2;
};
// The quantities and values a line moves: in and out of the document's
// warehouse, and for an issue with a second warehouse in and out of that
// one; values at the warehouse prices, four decimals.
LineMovement lineMovement(const KindFlags& kind, const QString& mag2, core::Currency kol0, core::Currency cena_m1,
                          core::Currency cena_m2);

} // namespace kovra::goods
