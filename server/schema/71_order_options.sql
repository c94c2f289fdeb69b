-- The order options window's set (GET_ORDER_OPTION / PUT_ORDER_OPTION: goods options and order options
-- with their values, who may set an order option or one of its values, the files of their descriptions)
-- and the client rules window's set (GET_CLIENT_RULES / PUT_CLIENT_RULES: the buyers' profile fields with
-- their value lists and files, the buyer groups, the rules by order sum). Both edit the tables the order
-- windows read with their reference set (GET_ORDER_RELATIVE, made with the orders), so what is sent back
-- shows there at the next reference download.

-- Buyer groups: the price a group's buyers see (price_num 0 to 4) and their discount; the rules that set a
-- buyer's group or discount once his orders reach order_sum in the currency sum_curr_id.
CREATE TABLE client_group (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    name TEXT NOT NULL DEFAULT '',
    price_num INTEGER NOT NULL DEFAULT 0,
    discount REAL NOT NULL DEFAULT 0,
    pos INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE client_rules (
    id INTEGER PRIMARY KEY,
    order_sum REAL,
    sum_curr_id INTEGER,
    set_group_id INTEGER,
    set_discount REAL
);

-- The files of the descriptions (elem_id is the row's id).
CREATE TABLE files_order_option (
    id INTEGER PRIMARY KEY,
    elem_id INTEGER,
    kind_key TEXT,
    file_name TEXT,
    file_size INTEGER,
    upload_time TEXT,
    real_name TEXT,
    parent_id INTEGER,
    format_xml TEXT,
    pos INTEGER
);
CREATE INDEX files_order_option_elem ON files_order_option (elem_id);

CREATE TABLE files_order_option_value (
    id INTEGER PRIMARY KEY,
    elem_id INTEGER,
    kind_key TEXT,
    file_name TEXT,
    file_size INTEGER,
    upload_time TEXT,
    real_name TEXT,
    parent_id INTEGER,
    format_xml TEXT,
    pos INTEGER
);
CREATE INDEX files_order_option_value_elem ON files_order_option_value (elem_id);

CREATE TABLE files_client_field (
    id INTEGER PRIMARY KEY,
    elem_id INTEGER,
    kind_key TEXT,
    file_name TEXT,
    file_size INTEGER,
    upload_time TEXT,
    real_name TEXT,
    parent_id INTEGER,
    format_xml TEXT,
    pos INTEGER
);
CREATE INDEX files_client_field_elem ON files_client_field (elem_id);

CREATE INDEX IF NOT EXISTS store_option_value_option ON store_option_value (option_id);
CREATE INDEX IF NOT EXISTS order_option_value_option ON order_option_value (option_id);
CREATE INDEX IF NOT EXISTS order_right_option ON order_right (option_id);
CREATE INDEX IF NOT EXISTS order_opt_right_value ON order_opt_right (value_id);
CREATE INDEX IF NOT EXISTS client_field_set_field ON client_field_set (field_id);

-- A set sent back: the windows leave the values of a removed option, the value lists of a removed field
-- and the rules of a removed group in their local tables; here they go, with the rights of removed
-- options and values and the files of removed rows, so the order windows never read an orphan. The set
-- sends its tables in this order: an option's values go before the rights of those values are cleared. A
-- rule that sets no group (NULL) stays.
INSERT INTO table_dependents (server_table, dependent_table, dependent_column) VALUES
    ('order_option', 'order_option_value', 'option_id'),
    ('order_option', 'order_right', 'option_id'),
    ('order_option', 'files_order_option', 'elem_id'),
    ('order_option_value', 'order_opt_right', 'value_id'),
    ('order_option_value', 'files_order_option_value', 'elem_id'),
    ('store_option', 'store_option_value', 'option_id'),
    ('client_field', 'client_field_set', 'field_id'),
    ('client_field', 'files_client_field', 'elem_id'),
    ('client_group', 'client_rules', 'set_group_id');

