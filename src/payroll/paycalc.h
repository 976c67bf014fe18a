#pragma once
// The first-generation pay row calculation as plain functions of plain
// values: the month's parameters, the client's payroll options, the
// employee, the payroll header and the row. Dm2Payroll fills these from its
// datasets and writes the results back; GrossNet runs the same rules on a
// trial gross. Amounts are whole denars held as core::Currency; every
// rounding is to the nearest denar, halves to even, of the exact value.

#include "core/currency.h"
#include "payroll/exact.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>

namespace kovra::payroll {

using core::Currency;

// One row of pl_mpar.
struct MonthParams {
    int godina = 0;
    QString mes;            // two digits
    int denovi = 0;
    Currency casovi, mpp;
    Currency pnz, o_pnz, zdrv, o_zdrv, nevrb, o_nevrb, zzdrv, o_zzdrv;
    Currency pdan, granica1, pdd1, dosl;
    Currency minplata, minplata2, minbruto, lprosecna;
    std::array<Currency, 6> bs{};   // bs1..bs6
    QString godmes() const { return QString::number(godina) + u'-' + mes; }
    // The month's rules divide by its hours.
    bool usable() const { return casovi > Currency(); }
};

// The client's payroll options (clients).
struct ClientOptions {
    QString vid = QStringLiteral("110");
    bool advokat = false, pl_invalid = false, pl_voneto = false, pl_vobruto = false;
    bool plbolprom = false, staznamin = false, stazvodop = false, stazdop = false, ds = false, pl_podog = false;
    QString pl_min;
    bool paysByPoints() const { return int(pl_voneto) + int(pl_vobruto) >= 1; }
};

// The row's employee (pl_rab); an unknown key gives these defaults.
struct Employee {
    bool found = false;
    QString benstaz = QStringLiteral("0");
    QDate datapoc;
    int godini = 0, meseci = 0;
    bool sopstvenik = false, invalid = false, pola = false, z2 = false;
    Currency casned, bod, bodb, dnevnica, zacasovi, ecenabod, dog_neto, dog_bruto;
    QString ime, prezime, edin;
    std::array<int, 6> kr{};   // kr1..kr6: deduction kinds taken automatically (0: none)
};

// The payroll header (plata1).
struct Header {
    int godina = 0;
    QString mes;
    QString obvrska;
    Currency cenabod;
    Currency koeficient = Currency::fromUnits(1);
    bool bezodbit = false;
    QDate datapresm;
};

// The pay row (plata2): inputs and results.
struct PayRow {
    QString brpri = QStringLiteral("1");
    Currency cas_r, cas_pr, cas_ne, nad_cas, cas_drug;
    QString sif_drug, sif_oslpd, sif_staz;
    Currency plata_vkup, nad_iznos, zadrski;
    int godstaz = 0, messtaz = 0;
    Currency pio1, pio2, zdrav1, zdrav2, dzdrav1, dzdrav2, nevrab1, nevrab2;
    Currency benstaz, benstaz2, vk_odbit, osnpd, dosl, persdan, plataef1, plata_ef, zaisplata, plata_staz;
};

// Everything a row's rules read besides the row.
struct PayContext {
    MonthParams month;
    ClientOptions client;
    Employee employee;
    Header header;
};

// ---- shared functions
Exact staz_kbs(const QString& code);
Exact staz_kben(const QString& code, const MonthParams& m);
// Income tax of a tax base for the header's obligation and client kind.
Currency danokoddohod(Currency base, const PayContext& ctx);
// The later payroll's variant: a limit not above 0 taxes all at pdan.
Currency danokoddohod2(Currency base, const MonthParams& m);
// Seniority in months with this employer's months multiplied by the factor;
// 0..480; none without a start after 1 January 1950.
int seniorityMonths(const Employee& e, int godina, int mes, const Exact& factor);

// A point or daily-rate employee of a client that pays so.
bool paidByPoints(const ClientOptions& c, const Employee& e);
// An owner row of a sole-owner client.
bool ownerRow(const ClientOptions& c, const Employee& e);

// ---- the calculations; each rewrites all of its outputs
void normalnaPlata(const PayContext& ctx, PayRow& row);
void dogovorNaDelo(const PayContext& ctx, PayRow& row);           // "201"
void praktikanskaRabota(const PayContext& ctx, PayRow& row);      // "399", "393"
void nevrabotenJavniRaboti(const PayContext& ctx, PayRow& row);   // "242"
// The deductions-only pass: zadrski and zaisplata from the row's deductions.
void samoZadrski(const Header& h, Currency deductions, PayRow& row);
// "242" takes the row's deductions capped to what the row pays out.
Currency cappedDeductions(Currency deductions, const PayRow& row);

// ---- days and hours (postavi_pocet_prest)
struct DaysResult {
    int st_den = 0;
    QString sif_prom;
};
// A day counts as present when its text sorts after "0".
bool dayPresent(const QString& day);
DaysResult postaviPocetPrest(const QString& pocet, const QString& prest, int denovi);

// ---- the month's calculated fields (Qpl_mpar)
struct MonthFigures {
    Currency x_bruto, x_pio, x_zdrav, x_vrab, x_dzdrav, x_vkp, x_dosn, x_pd, x_neto;
    Currency minimalna, granicab1;
    Currency mincas;   // four decimals
};
MonthFigures monthFigures(const MonthParams& m, const QString& pl_min);

// ---- point and daily-rate pay
Exact pointValue(const Employee& e, const Header& h);          // Ecenabod2
Currency hourlyRate(const PayContext& ctx);                    // H
struct Plata5Amounts {
    bool present = false;   // the employee's own plata5 row
    std::array<Currency, 12> izn{};
};
// The seniority base and plata_staz of soberi_bod_staz_plus.
Currency seniorityBase(const ClientOptions& c, const Plata5Amounts& p5, Currency plata_bod, Currency dodstaz);

} // namespace kovra::payroll
