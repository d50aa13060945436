-- The demo users' group: every demo user's login is a member (DemoServer.h).
-- Members read and write the demo's tables; the procedures run as the
-- calling login, which is the user they act for.
DO $$ BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'cv_users') THEN
        CREATE ROLE cv_users NOLOGIN;
    END IF;
END $$;
GRANT USAGE ON SCHEMA public TO cv_users;
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO cv_users;
GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO cv_users;
