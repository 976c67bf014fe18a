-- Lock rows of the data layer (data/numbers.h): one row per number series
-- (vouchers of a subgroup, partners of a group, documents of a kind...) or
-- per named thing that several workstations must take in turn. Claiming a
-- number locks its series' row and nothing else; `last_no` is the number
-- given last, kept by the claim.
CREATE TABLE lock_rows (
  name VARCHAR(191) NOT NULL,
  last_no BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
