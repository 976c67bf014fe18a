-- The item key of the lines carries the quantities and values the stock and
-- warehouse-price sums read, for an installation made before it, as in
-- 03_goods.sql.
ALTER TABLE dok2 DROP INDEX IF EXISTS dok2_stock,
  ADD INDEX dok2_stock (itemno, dokbroj1, kol_vl, kol_iz, dolguva_m1, pobaruva_m1, kol_vl2, kol_iz2, dolguva_m2,
                        pobaruva_m2);
