-- How many chat messages one sender may post within a span of seconds; a post past it is refused with
-- SECURITY_LIMIT (sc_systalk.php). 0 messages means no bound.
INSERT INTO server_settings (name, value) VALUES ('chat_rate_messages', '20'), ('chat_rate_seconds', '60');
CREATE INDEX chat_messages_sender ON chat_messages (from_user_id, sent_at);
