-- Users of the shop's administration: the client logs in with LOGIN and the MD5 of its password.
CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    login TEXT NOT NULL UNIQUE,
    pass_code TEXT NOT NULL,
    name TEXT NOT NULL DEFAULT '',
    last_request TEXT
);
