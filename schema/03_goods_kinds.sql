-- The goods document kinds every installation starts with: class (vid: 1
-- receipts, 2 issues and transfers, 3 service, 5 pro-forma, 6 offers and
-- orders, 8 and 9 financial documents), display order, and the movement
-- flags a line's quantity follows (mat: moves stock; dol/pob: into or out of
-- the document's warehouse; dol2/pob2: the second warehouse of a transfer;
-- rez: reserves). A price correction (krcen) and a service invoice (fink)
-- move no quantity (mat 0) but book their value into the warehouse (dol 1).
-- kod_doks is the archive type (those of the receivable and payable
-- accounts: 0504-001 supplier invoices, 0504-002 in foreign currency,
-- 0504-003 invoices to buyers); empty means no archive number.
INSERT INTO dok (dok, dok_opis, vid, red, mat, dol, pob, dol2, pob2, rez, kod_doks) VALUES
  ('prd',   'Приемница',                    1,  1, 1, 1, 0, 0, 0, 0, '0504-001'),
  ('povd',  'Поврат од купувач',            1,  2, 1, 1, 0, 0, 0, 0, '0504-001'),
  ('uvoz',  'Увозна калкулација',           1,  3, 1, 1, 0, 0, 0, 0, '0504-002'),
  ('pr2d',  'Приемница втора фактура',      1,  4, 1, 1, 0, 0, 0, 0, '0504-001'),
  ('otkb',  'Откупен лист',                 1,  5, 1, 1, 0, 0, 0, 0, '0504-001'),
  ('popis', 'Попис',                        1,  6, 1, 1, 0, 0, 0, 0, ''),
  ('visok', 'Вишок',                        1,  7, 1, 1, 0, 0, 0, 0, ''),
  ('kusok', 'Кусок',                        1,  8, 1, 0, 1, 0, 0, 0, ''),
  ('krcen', 'Нивелација на цени',           1,  9, 0, 1, 0, 0, 0, 0, ''),
  ('kckon', 'Корекција на цени',            1, 10, 0, 0, 0, 0, 0, 0, ''),
  ('prp',   'Приемница од производство',    1, 11, 1, 1, 0, 0, 0, 0, ''),
  ('pri',   'Прием на готови производи',    1, 12, 1, 1, 0, 0, 0, 0, ''),
  ('fink',  'Влезна фактура за услуги',     1, 13, 0, 1, 0, 0, 0, 0, '0504-001'),
  ('fnzd',  'Финансиско задолжување',       1, 14, 0, 0, 0, 0, 0, 0, '0504-001'),
  ('isk',   'Испратница',                   2,  1, 1, 0, 1, 0, 0, 0, '0504-003'),
  ('fnzdi', 'Излезна фактура за услуги',    2,  2, 0, 0, 0, 0, 0, 0, '0504-003'),
  ('rshd',  'Расход',                       2,  3, 1, 0, 1, 0, 0, 0, ''),
  ('DP',    'Дневен промет',                2,  4, 1, 0, 1, 0, 0, 0, ''),
  ('pren',  'Преносница',                   2,  5, 1, 0, 1, 1, 0, 0, ''),
  ('trbp',  'Требовница во производство',   2,  6, 1, 0, 1, 0, 0, 0, ''),
  ('spr1',  'Сервисна приемница',           3,  1, 0, 0, 0, 0, 0, 0, ''),
  ('sis1',  'Сервисна испратница',          3,  2, 0, 0, 0, 0, 0, 0, ''),
  ('spr2',  'Сервисна приемница 2',         3,  3, 0, 0, 0, 0, 0, 0, ''),
  ('sis2',  'Сервисна испратница 2',        3,  4, 0, 0, 0, 0, 0, 0, ''),
  ('prof',  'Профактура',                   5,  1, 0, 0, 0, 0, 0, 0, ''),
  ('ponud', 'Понуда',                       6,  1, 0, 0, 0, 0, 0, 0, ''),
  ('porac', 'Нарачка од купувач',           6,  2, 0, 0, 0, 0, 0, 1, ''),
  ('tend',  'Тендер',                       6,  3, 0, 0, 0, 0, 0, 0, ''),
  ('fzad',  'Финансиско задолжување',       8,  1, 0, 0, 0, 0, 0, 0, ''),
  ('fodo',  'Финансиско одобрување',        9,  1, 0, 0, 0, 0, 0, 0, '');

-- The direct entries of partner accounts kept outside the ledger (warehouse
-- "mf"): "fin" of the regular class, "fi2n" of the cash class (blwh 1).
INSERT INTO dok (dok, dok_opis, vid, red, blwh) VALUES
  ('fin',   'Директни финансии',              8,  2, 0),
  ('fi2n',  'Директни финансии - готовински', 8,  3, 1);
