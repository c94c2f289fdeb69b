-- The shop's registered clients (sc_client_manager.php) and the values of their profile fields
-- (client_field of the order windows' profile tree). A client's password is kept only as its digest
-- (pass, PHP's password_hash); a row upload that brings another text in pass brings a new password,
-- which the server hashes before it is stored (lib/rowfilters.php).
CREATE TABLE client (
    id INTEGER PRIMARY KEY,
    group_id INTEGER,
    login TEXT,
    pass TEXT,
    discount REAL NOT NULL DEFAULT 0,
    order_sum REAL NOT NULL DEFAULT 0,
    reg_date TEXT,
    last_date TEXT
);

CREATE TABLE client_field_value (
    id INTEGER PRIMARY KEY,
    client_id INTEGER NOT NULL,
    field_id INTEGER NOT NULL,
    content TEXT
);
CREATE INDEX client_field_value_client ON client_field_value (client_id, field_id);

-- What each user's last PREPARE_EXTEND_CLIENT chose for his GET_CLIENT: the clients, and their value rows
-- numbered from 1 in the order of their ids (the numbers the client's working copy takes as its own ids).
CREATE TABLE client_prepared (
    user_id INTEGER NOT NULL,
    client_id INTEGER NOT NULL,
    PRIMARY KEY (user_id, client_id)
);
CREATE TABLE client_value_prepared (
    user_id INTEGER NOT NULL,
    pos INTEGER NOT NULL,
    value_id INTEGER NOT NULL,
    PRIMARY KEY (user_id, pos)
);
INSERT INTO private_tables (name) VALUES ('client_prepared'), ('client_value_prepared');
