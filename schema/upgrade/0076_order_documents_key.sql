-- The key production reads a work order's documents by (its code and a
-- kind), for an installation made before it, as in 03_goods.sql.
ALTER TABLE dok1 DROP INDEX IF EXISTS dok1_order,
  ADD INDEX dok1_order (kcg, orderno, dok);
