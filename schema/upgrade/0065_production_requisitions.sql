-- The issue to production (requisition) among the starting document kinds,
-- for an installation made before it, as in 03_goods_kinds.sql; a kind the
-- installation added itself stays as it is.
INSERT IGNORE INTO dok (dok, dok_opis, vid, red, mat, dol, pob, dol2, pob2, rez, kod_doks) VALUES
  ('trbp',  'Требовница во производство',   2,  6, 1, 0, 1, 0, 0, 0, '');
