-- A document's lines in order, with the item and the value columns the
-- value of a warehouse over time sums, for an installation made before it,
-- as in 03_goods.sql.
ALTER TABLE dok2 DROP INDEX IF EXISTS dok2_doc,
  ADD INDEX dok2_doc (dokbroj1, iddok2, itemno, dolguva_m1, pobaruva_m1, dolguva_m2, pobaruva_m2);
