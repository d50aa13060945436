-- Deletes one medication application (%d: VDZ01). An approved application, or
-- one of another applicant than the connection's login, is never deleted,
-- whatever the caller checked.
DELETE FROM VDZ1 WHERE VDZ01 = %d AND VDZ17 = 0 AND CAST(BCE01 AS TEXT) = suser_sname()
