-- Orders and what the order windows read with them (sc_order_manager.php). An order changes only by a new
-- version: orders.version_id names the current one. A version keeps the buyer's profile as it was then (one
-- row per profile field), its goods lines with the goods options chosen for them, and its order option
-- values.
CREATE TABLE orders (
    id INTEGER PRIMARY KEY,
    code TEXT NOT NULL DEFAULT '',
    version_id INTEGER,
    date_time TEXT
);

CREATE TABLE order_version (
    id INTEGER PRIMARY KEY,
    order_id INTEGER NOT NULL,
    user_id INTEGER,
    client_id INTEGER,
    date_time TEXT,
    total_sum REAL
);
CREATE INDEX order_version_order ON order_version (order_id);

CREATE TABLE order_client_field (
    id INTEGER PRIMARY KEY,
    version_id INTEGER NOT NULL,
    field_id INTEGER,
    skey TEXT,
    name TEXT,
    tindex INTEGER,
    tlevel INTEGER,
    absindex INTEGER,
    folder INTEGER,
    kind_key TEXT,
    spec_key TEXT,
    content TEXT
);
CREATE INDEX order_client_field_version ON order_client_field (version_id, field_id);

CREATE TABLE order_store (
    id INTEGER PRIMARY KEY,
    version_id INTEGER NOT NULL,
    store_id INTEGER,
    recalc INTEGER,
    provider_id INTEGER,
    brand_id INTEGER,
    pprice REAL,
    rprice REAL,
    price REAL,
    price2 REAL,
    price3 REAL,
    out_price REAL,
    how INTEGER,
    how_count INTEGER,
    code_shop TEXT,
    code_prov TEXT,
    code_made TEXT,
    meas TEXT,
    name TEXT,
    kind_key TEXT,
    status_key TEXT,
    state_key TEXT,
    min_order INTEGER,
    step_order INTEGER,
    notice TEXT,
    auto_notice TEXT,
    pos INTEGER
);
CREATE INDEX order_store_version ON order_store (version_id);

CREATE TABLE order_store_option (
    id INTEGER PRIMARY KEY,
    version_id INTEGER NOT NULL,
    order_store_id INTEGER,
    option_id INTEGER,
    option_skey TEXT,
    option_name TEXT,
    option_kind_key TEXT,
    option_pos INTEGER,
    skey TEXT,
    name TEXT,
    modify_sum REAL
);
CREATE INDEX order_store_option_version ON order_store_option (version_id);

CREATE TABLE order_option_set (
    id INTEGER PRIMARY KEY,
    version_id INTEGER NOT NULL,
    option_id INTEGER,
    option_skey TEXT,
    option_name TEXT,
    option_kind_key TEXT,
    option_pos INTEGER,
    value_id INTEGER,
    skey TEXT,
    name TEXT,
    kind_key TEXT,
    modify_sum REAL,
    oper_num INTEGER,
    source_num INTEGER,
    notice TEXT
);
CREATE INDEX order_option_set_version ON order_option_set (version_id, option_id);

-- The buyers' profile: a tree of fields and folders, and the value lists of fields.
CREATE TABLE client_field (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    name TEXT NOT NULL DEFAULT '',
    descr TEXT,
    tindex INTEGER NOT NULL DEFAULT 0,
    tlevel INTEGER NOT NULL DEFAULT 0,
    absindex INTEGER NOT NULL DEFAULT 0,
    folder INTEGER NOT NULL DEFAULT 0,
    kind_key TEXT,
    spec_key TEXT,
    parent_id INTEGER,
    read_only INTEGER NOT NULL DEFAULT 0,
    mask_edit TEXT
);

CREATE TABLE client_field_set (
    id INTEGER PRIMARY KEY,
    field_id INTEGER NOT NULL,
    code TEXT,
    name TEXT,
    kind_key TEXT,
    pos INTEGER NOT NULL DEFAULT 0
);

-- Goods options (of a goods line) and order options (of a whole order) with their values; who may set an
-- order option and one of its values; who has full access to orders.
CREATE TABLE store_option (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    name TEXT NOT NULL DEFAULT '',
    kind_key TEXT,
    pos INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE store_option_value (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    option_id INTEGER NOT NULL,
    name TEXT NOT NULL DEFAULT '',
    value_sum REAL,
    sum_curr_id INTEGER,
    pos INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE order_option (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    name TEXT NOT NULL DEFAULT '',
    descr TEXT,
    kind_key TEXT,
    pos INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE order_option_value (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    option_id INTEGER NOT NULL,
    name TEXT NOT NULL DEFAULT '',
    descr TEXT,
    kind_key TEXT,
    modify_sum REAL,
    sum_curr_id INTEGER,
    oper_num INTEGER,
    source_num INTEGER,
    email_key TEXT,
    message TEXT,
    emails TEXT,
    color_set TEXT,
    pos INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE order_right (
    id INTEGER PRIMARY KEY,
    option_id INTEGER NOT NULL,
    group_id INTEGER,
    user_id INTEGER
);

CREATE TABLE order_opt_right (
    id INTEGER PRIMARY KEY,
    value_id INTEGER NOT NULL,
    group_id INTEGER,
    user_id INTEGER
);

CREATE TABLE order_access (
    id INTEGER PRIMARY KEY,
    group_id INTEGER,
    user_id INTEGER
);

-- What a search chose for each user's next download (PREPARE_SEARCH_ORDERS, PREPARE_EXTEND_ORDERS, then
-- GET_ORDERS or GET_ORDER_VERSION): each user has a choice of his own, so one user's search never changes
-- what another one downloads. A server table of its own: no set names it.
CREATE TABLE order_prepared (
    user_id INTEGER NOT NULL,
    order_id INTEGER NOT NULL,
    PRIMARY KEY (user_id, order_id)
);
INSERT INTO private_tables (name) VALUES ('order_prepared');

-- How a download's table element tells the client to store its rows: "DeleteBefore" (the default) empties
-- the local table first, "PartInsert" replaces only the rows with the same ids, so a fetch adds to what
-- the client has.
ALTER TABLE oper_table_source ADD COLUMN answer_command TEXT;
