#pragma once
// The income and expense book's two overviews, filled from the data
// module's datasets: one unit's month (Qes_kart1) and one unit's year by
// kind and partner (Qes_analiza3). Both A4 landscape.

#include "report/prepared.h"

#include <QString>

#include <functional>

namespace kovra::books {

class Dm6Books;

// The per-object translator of a layout (none: the texts as written).
using ObjectTranslator = std::function<QString(const QString& objectName, const QString& text)>;

// "Преглед на приходи и трошоци": Qes_kart1 opened for the selected month and
// the analysis unit; `opis1` the unit, `opis2` month and year.
report::PreparedReport kart1Report(Dm6Books& dm, const QString& opis1, const QString& opis2,
                                   ObjectTranslator translator = {});
// "Преглед на приходи и трошоци по видови и лица": Qes_analiza3 opened for
// the analysis unit's year.
report::PreparedReport analiza3Report(Dm6Books& dm, const QString& opis1, ObjectTranslator translator = {});

} // namespace kovra::books
