#pragma once
// The tender balance of the current issue (the outgoing tab's "Тендер"):
// the goods part's balance (Mvlezizlez, goods/tender/tender.h) of the
// issue's tender number, and its undelivered rest taken into the issue.

namespace kovra::goods { class Dm1Goods; }

namespace kovra::sales {

class Dm1Sales;

// The balance of the current issue's tender number (orderno), priced for
// the issue's partner (made current); nothing without an issue.
void refreshIssueTender(goods::Dm1Goods& goods);

// The balance row's undelivered rest as a new line of the current issue:
// its item, quantity ksaldo and price with VAT cena as typed into that
// column; lines and header written. Whether a line was added.
bool takeTenderRest(Dm1Sales& sales, goods::Dm1Goods& goods);

} // namespace kovra::sales
