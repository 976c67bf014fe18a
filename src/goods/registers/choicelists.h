#pragma once
// The warehouse and kind choosers of a document tab of the material-records
// window: one row high above the header; a click on the title shows the
// whole list (18 pixels a row plus 23; the warehouse list 93 to 547 pixels)
// and a second brings it back to one row; a click on a row brings it back
// and moves the tab's document list to its newest document. In the expanded
// choice mode both stand tall and title clicks do nothing.

#include <functional>

namespace kovra::data { class Query; }
namespace kovra::ui { class DBGrid; }

namespace kovra::goods {

inline constexpr int kChoiceCompact = 41;
inline constexpr int kChoiceExpanded = 210;

void setUpChoiceList(ui::DBGrid* grid, bool warehouses, std::function<bool()> expanded, data::Query& documents);

} // namespace kovra::goods
