-- The goods parameters' definitions (param) and the discount groups with their rates by order sum
-- (disc_group, disc_rate), which the params and discounts windows check out (GET_PARAM / PUT_PARAM,
-- GET_DISCOUNT / PUT_DISCOUNT) and the price manager reads. The goods' values of the parameters are
-- store_param. A parameter's kind is a key of PARAM_KIND_KEY, a rate's of DISC_KIND_KEY (key_value); a rate's
-- sum is in the currency sum_curr_id. Another area may have made any of these tables already.
CREATE TABLE IF NOT EXISTS param (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    name TEXT,
    kind_key TEXT,
    pos INTEGER DEFAULT 0
);

CREATE TABLE IF NOT EXISTS disc_group (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    name TEXT,
    pos INTEGER DEFAULT 0
);

CREATE TABLE IF NOT EXISTS disc_rate (
    id INTEGER PRIMARY KEY,
    group_id INTEGER,
    kind_key TEXT,
    from_sum REAL,
    sum_curr_id INTEGER,
    disc_proc REAL,
    begin_time TEXT,
    end_time TEXT
);
CREATE INDEX IF NOT EXISTS disc_rate_group ON disc_rate (group_id);

CREATE TABLE IF NOT EXISTS store_param (
    id INTEGER PRIMARY KEY,
    store_id INTEGER,
    param_id INTEGER,
    value_name TEXT,
    value_sum REAL,
    value_curr_id INTEGER,
    pos INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS store_param_param ON store_param (param_id);

-- The shop's key sets (a tree) and their keys, as the key set editor keeps them.
CREATE TABLE IF NOT EXISTS key_set (
    id INTEGER PRIMARY KEY,
    code TEXT,
    name TEXT,
    tindex INTEGER DEFAULT 0,
    tlevel INTEGER DEFAULT 0,
    absindex INTEGER DEFAULT 0,
    folder INTEGER DEFAULT 0
);

CREATE TABLE IF NOT EXISTS key_value (
    id INTEGER PRIMARY KEY,
    key_set_code TEXT,
    key_name TEXT,
    value_txt TEXT,
    sys_key INTEGER DEFAULT 0,
    pos INTEGER DEFAULT 0
);

-- A set sent back: the rates of removed groups and the goods' values of removed parameters go. Goods that
-- name a removed group keep their rows.
INSERT OR IGNORE INTO table_dependents (server_table, dependent_table, dependent_column) VALUES
    ('disc_group', 'disc_rate', 'group_id'),
    ('param', 'store_param', 'param_id');
