// The issue header's totals kept up line by line as lines are saved,
// deleted and written, and as the header's kind and rate change: always the
// totals of a walk over every line, to the last digit.

#include "sales_lines_fixture.h"

#include "goods/receipt/totals.h"

#include <map>
#include <variant>

namespace kovra::sales::testing {
namespace {

using core::Currency;
using goods::DocumentTotals;
using goods::TotalsLine;

// The pairs are column name and text. The step runs newLine() with them and then posts, so each
// Add ends as a saved line.
struct Add {
    QList<Value> values;
};
// row counts from zero in the lines as they stand at that step, so a Delete shifts the rows after
// it: Delete{1} drops B2, and the later TypeOver{1} works on S1.
struct TypeOver {
    int row;
    QList<Value> values;
};
struct Delete {
    int row;
};
// Carries no data; the type alone sends the step to the applyIssueLines() branch.
struct Write {};
// A header column changed (the program's own write), then a line typed over.
struct Header {
    const char* field;
    const char* value;
    // Runs after the header is posted and before the totals are compared, so a header change is
    // checked together with the line edit that follows it.
    TypeOver then;
};
using Step = std::variant<Add, TypeOver, Delete, Write, Header>;

class IssueTotalsTest : public IssueLinesTest {
public:
    void typeOver(const TypeOver& t)
    {
        // edit() works on the current row, so the row is chosen first; post() then saves the new
        // values.
        goods.Qizlez2.setCurrentRow(t.row);
        goods.Qizlez2.edit();
        put(t.values);
        goods.Qizlez2.post();
    }
    // The totals of every line where the lines stand.
    DocumentTotals fullWalk()
    {
        data::Query& lines = goods.Qizlez2;
        // Both readers take the row number, so the walk needs no setCurrentRow().
        auto at = [&](int r, const char* name) {
            return lines.currencyAt(r, lines.fieldByName(QLatin1String(name))->index());
        };
        auto value = [&](int r, const char* name) {
            return lines.valueAt(r, lines.fieldByName(QLatin1String(name))->index());
        };
        std::vector<TotalsLine> all;
        // The columns are matched to TotalsLine by position. Two amounts swapped here would still
        // compile and give a wrong expected total, so keep the order in step with that type.
        for (int r = 0; r < lines.rowCount(); ++r)
            all.push_back({at(r, "dolguva_m1"), at(r, "pobaruva_m1"), at(r, "dolguva_m2"), at(r, "pobaruva_m2"),
                           at(r, "iznos1"), at(r, "iznos2"), at(r, "izn_ddv"), at(r, "iznos3"), at(r, "izn_ddv3"),
                           at(r, "iznos01"), at(r, "iznos02"), at(r, "prenddv"), at(r, "ddvp"), value(r, "ddvt").toInt(),
                           value(r, "usluga").toInt() == 1, value(r, "ctarifa").toString()});
        // Kind and rate are read from the header at each call, so after a Header step the walk
        // uses the new ones for every line, earlier lines included.
        const data::Query& h = goods.Qizlez1;
        return goods::outgoingTotals(all, h.fieldByName(QStringLiteral("dok"))->asString(),
                                     h.fieldByName(QStringLiteral("kurs"))->asCurrency());
    }
};

// Each step is applied to the running document and checked at once, so a drift shows at the step
// that causes it. The typed amounts are quantity times price: 3 x 10.1667 = 30.5001, and after the
// type-over 4 x 10.1667 = 40.6668.
TEST_F(IssueTotalsTest, RunningTotalsAreTheFullWalksTotals)
{
    // Four-decimal prices and halves: a total rounded per line, or a line
    // taken off by other values than it was added with, shows.
    const Step steps[] = {
        Add{{{"itemno", "A1"}, {"kol0", "3"}, {"ddvp", "18"}, {"cena02", "10.1667"}, {"iznos02", "30.5001"},
             {"cena_m1", "7.3333"}}},
        Add{{{"itemno", "B2"}, {"kol0", "7"}, {"ddvp", "5"}, {"cena02", "1.0714"}, {"iznos02", "7.4998"},
             {"cena_m1", "0.5"}}},
        Add{{{"itemno", "S1"}, {"kol0", "1"}, {"ddvp", "18"}, {"cena02", "0.5"}, {"iznos02", "0.5"}}},
        TypeOver{0, {{"kol0", "4"}, {"iznos02", "40.6668"}}},
        Delete{1},
        Write{},
        TypeOver{1, {{"cena02", "2.5"}, {"iznos02", "2.5"}}},
        Header{"kurs", "61.5", TypeOver{0, {{"ddvp", "5"}}}},
        Header{"dok", "DP", TypeOver{1, {{"ddvp", "0"}}}},
        Add{{{"itemno", "B2"}, {"kol0", "2"}, {"ddvp", "18"}, {"cena02", "0.4999"}, {"iznos02", "0.9998"},
             {"cena_m1", "0.25"}}},
        Delete{0},
    };
    openIssue(QStringLiteral("isk"));
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        std::visit(
            [&](const auto& s) {
                using S = std::decay_t<decltype(s)>;
                // if constexpr compiles each branch just for its own step type, as Write has no
                // values to read. The closing else takes Header, so a new step type needs a branch
                // before it.
                if constexpr (std::is_same_v<S, Add>) {
                    newLine(s.values);
                    goods.Qizlez2.post();
                } else if constexpr (std::is_same_v<S, TypeOver>) {
                    typeOver(s);
                } else if constexpr (std::is_same_v<S, Delete>) {
                    goods.Qizlez2.setCurrentRow(s.row);
                    goods.Qizlez2.remove();
                } else if constexpr (std::is_same_v<S, Write>) {
                    sales.applyIssueLines();
                    // The steps after this one change lines that are already written, not pending
                    // ones.
                    EXPECT_FALSE(goods.Qizlez2.updatesPending());
                } else {
                    goods.Qizlez1.edit();
                    goods.Qizlez1.fieldByName(QLatin1String(s.field))->setAsString(QLatin1String(s.value));
                    goods.Qizlez1.post();
                    typeOver(s.then);
                }
            },
            steps[i]);
        // An aborted step would leave the old lines and old totals in agreement, and the
        // comparison below would pass without testing the step.
        ASSERT_FALSE(goods.Qizlez2.lastOperationAborted());
        const DocumentTotals full = fullWalk();
        // The keys are pointers, so the map sorts by address and not by name. That is enough for a
        // loop over all entries, but not for a lookup by text.
        const std::map<const char*, Currency> expected{
            {"dolguva_m1", full.dolguva_m1}, {"pobaruva_m1", full.pobaruva_m1}, {"dolguva_m2", full.dolguva_m2},
            {"pobaruva_m2", full.pobaruva_m2}, {"dolguva_f", full.dolguva_f},   {"osn0", full.osn0},
            {"osn1", full.osn1},               {"osn2", full.osn2},             {"osn5", full.osn5},
            {"ddv1", full.ddv1},               {"ddv2", full.ddv2},             {"ddv5", full.ddv5},
            {"vkup1", full.vkup1},             {"vkup2", full.vkup2},           {"vkup5", full.vkup5},
            {"vkup3", full.vkup3},             {"vkup00", full.vkup00},         {"vkup01", full.vkup01},
            {"vkup02", full.vkup02},           {"vkup05", full.vkup05},         {"ddv01", full.ddv01},
            {"ddv02", full.ddv02},             {"ddv05", full.ddv05},           {"v6690", full.v6690},
            {"iznosdev", full.iznosdev},       {"prenddv", full.prenddv},       {"pusluga", Currency::fromUnits(full.pusluga)}};
        for (const auto& [name, v] : expected)
            EXPECT_EQ(goods.Qizlez1.fieldByName(QLatin1String(name))->asCurrency().toString(4), v.toString(4)) << name;
    }
    // Two lines remain after four adds and two deletes. Totals stuck at zero on both sides would
    // pass the loop above, but not this.
    EXPECT_GT(goods.Qizlez1.fieldByName(QStringLiteral("dolguva_f"))->asCurrency(), Currency()) << "lines are left";
}

} // namespace
} // namespace kovra::sales::testing
