-- Prices and merchandising as the price manager sees them: the selling data of the goods (the columns the
-- store table lacked), brands, currencies, discount groups and rates, goods parameters with the goods'
-- values of them, and the key sets of the goods' status, kind and state. The price manager reads the lists
-- as GET_PRICE_STORE_RELATIVE, asks for the goods of some topics with PREPARE_PART_PRICE_STORE (the choice is
-- kept per user in price_part) and fetches them as GET_PART_PRICE_STORE, with every place and value of
-- those goods; it sends its changes row by row as UPDATE_PRICE_STORE (sc_table.php).
ALTER TABLE store ADD COLUMN brand_id INTEGER;
ALTER TABLE store ADD COLUMN clann INTEGER;
ALTER TABLE store ADD COLUMN relate_id INTEGER;
ALTER TABLE store ADD COLUMN relate_type INTEGER;
ALTER TABLE store ADD COLUMN relate_proc NUMERIC;
ALTER TABLE store ADD COLUMN proc_price2 NUMERIC;
ALTER TABLE store ADD COLUMN proc_price3 NUMERIC;
ALTER TABLE store ADD COLUMN exist_time TEXT;
ALTER TABLE store ADD COLUMN award_cnt INTEGER;
ALTER TABLE store ADD COLUMN award_avg NUMERIC;

CREATE TABLE brand (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    name TEXT,
    descr TEXT,
    kind_key TEXT,
    params TEXT,
    seo_code TEXT,
    pos INTEGER NOT NULL DEFAULT 0
);

-- A sum in a currency is sum * multiplex in the base currency (division 0), or sum / multiplex (division 1).
CREATE TABLE currency (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    name TEXT,
    multiplex NUMERIC,
    division INTEGER,
    pos INTEGER NOT NULL DEFAULT 0
);

-- Also made by the params and discounts windows' area; one definition is kept.
CREATE TABLE IF NOT EXISTS param (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    name TEXT,
    kind_key TEXT,
    pos INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS disc_group (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    name TEXT,
    pos INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS disc_rate (
    id INTEGER PRIMARY KEY,
    group_id INTEGER,
    kind_key TEXT,
    from_sum NUMERIC,
    sum_curr_id INTEGER,
    disc_proc NUMERIC,
    begin_time TEXT,
    end_time TEXT
);

-- The shop's key sets: every key column of the goods stores a key_name of one set.
CREATE TABLE IF NOT EXISTS key_value (
    id INTEGER PRIMARY KEY,
    key_set_code TEXT,
    key_name TEXT,
    value_txt TEXT,
    sys_key INTEGER NOT NULL DEFAULT 0,
    pos INTEGER NOT NULL DEFAULT 0
);

-- The value of a goods parameter for one goods item.
CREATE TABLE store_param (
    id INTEGER PRIMARY KEY,
    store_id INTEGER NOT NULL,
    param_id INTEGER,
    value_name TEXT,
    value_sum NUMERIC,
    value_curr_id INTEGER,
    pos INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX store_param_store ON store_param (store_id);

-- The goods the last PREPARE_PART_PRICE_STORE of each user chose; GET_PART_PRICE_STORE sends them.
CREATE TABLE price_part (
    user_id INTEGER NOT NULL,
    store_id INTEGER NOT NULL,
    PRIMARY KEY (user_id, store_id)
);

-- The commands a row upload may carry for one of its tables; a table of the operation without a row here
-- takes every row command.
CREATE TABLE oper_table_commands (
    command TEXT NOT NULL,
    server_table TEXT NOT NULL,
    commands TEXT NOT NULL,
    PRIMARY KEY (command, server_table)
);

INSERT INTO private_tables (name) VALUES ('price_part'), ('oper_table_commands');
