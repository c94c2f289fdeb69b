-- The sets of the params and discounts windows (GET_PARAM / PUT_PARAM, GET_DISCOUNT / PUT_DISCOUNT) over
-- param, disc_group and disc_rate (made with the prices' tables, which the price manager reads); a parameter's
-- kind is a key of PARAM_KIND_KEY, a rate's of DISC_KIND_KEY (key_value); a rate's sum is in the currency
-- sum_curr_id.
CREATE INDEX IF NOT EXISTS disc_rate_group ON disc_rate (group_id);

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

-- A set sent back: the rates of removed groups and the goods' values of removed parameters go. Goods that
-- name a removed group keep their rows.
INSERT OR IGNORE INTO table_dependents (server_table, dependent_table, dependent_column) VALUES
    ('disc_group', 'disc_rate', 'group_id'),
    ('param', 'store_param', 'param_id');
