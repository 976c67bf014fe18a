-- A price correction (krcen) and a service invoice (fink) book their value
-- into the warehouse, as in 03_goods_kinds.sql: a shop's correction then
-- moves its value by movements.
UPDATE dok SET dol = 1 WHERE dok IN ('krcen', 'fink') AND mat = 0 AND dol = 0 AND pob = 0;
