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

-- Files an import has taken in (data/importedfiles.h), by their content:
-- the same file again, under any name, is refused. One row per tenant,
-- client, kind of import and content hash, written in the transaction that
-- writes what the file brought.
CREATE TABLE imported_files (
  knig INT NOT NULL,
  client INT NOT NULL,
  kind VARCHAR(40) NOT NULL,
  hash CHAR(64) NOT NULL,
  name VARCHAR(255) NOT NULL DEFAULT '',
  imported DATETIME NULL,
  PRIMARY KEY (knig, client, kind, hash)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
