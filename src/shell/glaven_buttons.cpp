/*
 * Decides which module buttons the main window shows and where they go, from the operator's rights
 * and the client's option flags. A constant table pairs a button with its caption and a condition.
 * The layout function walks that table in order, drops the buttons that are unavailable or whose
 * condition fails, and stacks the rest downwards. No widget is touched here, so the caller has to
 * create and place the real buttons from the result.
 */
#include "shell/glaven_buttons.h"

#include <algorithm>

namespace kovra::shell {

namespace {

using Rule = ModuleButtonRule;

// One set column is enough; an empty list gives false.
bool any(const OperatorRights& r, std::initializer_list<const char*> columns)
{
    return std::any_of(columns.begin(), columns.end(), [&](const char* c) { return r.has(QLatin1String(c)); });
}

// Compares with exactly 1, so a flag of 0 or 2 counts as off.
bool flag(const ClientFlag& client, const char* column) { return client(QLatin1String(column)) == 1; }

Rule rule(const char* name, const char* caption, bool left,
          std::function<bool(const OperatorRights&, const ClientFlag&)> shown, bool sharesRow = false)
{
    // Captions hold Cyrillic text and must be read as UTF-8, while the names are plain ASCII.
    return Rule{QLatin1String(name), QString::fromUtf8(caption), left, sharesRow, std::move(shown)};
}

} // namespace

const std::vector<ModuleButtonRule>& moduleButtonRules()
{
    using R = const OperatorRights&;
    using C = const ClientFlag&;
    // Built on the first call and kept, so references to it stay valid. The order is the layout
    // order, and b_kadro2 has to follow b_kadro directly, as the layout compares it with the
    // button placed just before.
    static const std::vector<Rule> rules{
        rule("B_finansii", "Финансии", false, [](R r, C) { return any(r, {"f01", "r01"}); }),
        rule("B_materijalno", "Материјална евиденција", false, [](R r, C) { return any(r, {"f02", "r02", "r10"}); }),
        rule("B_proizv", "Производство", false,
             [](R r, C c) { return flag(c, "rnal") && any(r, {"f06", "r06"}); }),
        rule("B_plati", "Плати МПИН", false, [](R r, C) { return any(r, {"f03", "r03"}); }),
        rule("B_platin", "Плати Е-ПДД", true, [](R r, C) { return any(r, {"r03"}); }),
        rule("B_osnovni", "Основни средства", false, [](R r, C) { return any(r, {"f04", "r04"}); }),
        rule("B_blagajna", "Благајна", false, [](R r, C) { return any(r, {"f05", "r05"}); }),
        rule("b_lon", "Лон", true, [](R, C) { return true; }),
        rule("b_kadro", "Кадровска", true, [](R r, C) { return any(r, {"f07", "r07"}); }),
        rule("b_kadro2", "K2", false, [](R r, C) { return any(r, {"f07", "r07"}); }, true),
        rule("b_arhiva", "Архива", true, [](R r, C) { return any(r, {"f08", "r08"}); }),
        rule("b_transport", "Транспорт", true, [](R r, C) { return any(r, {"tr1", "tr2"}); }),
        rule("b_tris", "Трезорско плаќање", true,
             [](R r, C c) { return flag(c, "cl_tris") && any(r, {"f09", "r09"}); }),
        rule("b_esap", "Приходи - расходи", true, [](R r, C c) { return flag(c, "esap") && any(r, {"f00", "r09"}); }),
        rule("b_mzr", "ZELT", true, [](R r, C c) { return flag(c, "mzr") && any(r, {"f11", "r11"}); }),
        rule("b_tex", "Текстил", true,
             [](R r, C c) {
                 return flag(c, "cl_tex") && any(r, {"tex_nal", "tex_nal2", "tex_oper", "tex_kart", "tex_mat"});
             }),
        rule("b_paper", "Paper Mill", true, [](R, C c) { return flag(c, "pmill"); }),
        rule("b_kvif", "Книга влезни излезни ф-ри", true, [](R r, C) { return any(r, {"f13", "r13"}); }),
        rule("b_trans2", "Транспорт 2", true, [](R r, C c) { return flag(c, "fl17") && any(r, {"f00", "f17"}); }),
        rule("b_zgradi", "Згради и Станови", true, [](R r, C c) { return flag(c, "fzgradi") && any(r, {"f01", "r01"}); }),
        rule("b_gym", "GYM && Fitness", true, [](R r, C) { return any(r, {"f_gym"}); }),
        rule("b_patni", "Патни сметки", true, [](R r, C) { return any(r, {"f18"}); }),
        rule("b_bezbednost", "Безбедност", true, [](R r, C) { return any(r, {"f_bezb"}); }),
    };
    return rules;
}

ButtonLayout layoutModuleButtons(const OperatorRights& rights, const ClientFlag& client,
                                 const QSet<QString>& available)
{
    ButtonLayout out;
    int top = 85;
    int lastTop = -1;
    for (const Rule& r : moduleButtonRules()) {
        if (!available.contains(r.name) || !r.shown(rights, client))
            continue;
        // K2 sits beside "Кадровска" when that is shown, else on its own row.
        const bool beside = r.sharesRow && !out.buttons.empty() && out.buttons.back().name == QLatin1String("b_kadro");
        if (beside) {
            // K2 takes the row of the button before it and leaves top alone: with b_kadro at 171,
            // K2 is at 171 too and the next button at 214.
            out.buttons.push_back({r.name, lastTop, r.leftAligned, true});
            continue;
        }
        out.buttons.push_back({r.name, top, r.leftAligned, false});
        lastTop = top;
        top += 43;
    }
    // After n rows top is 85 + 43n: nine rows give 552, raised to 580, and ten give 595.
    out.windowHeight = std::max(top + 80, 580);
    return out;
}

} // namespace kovra::shell
