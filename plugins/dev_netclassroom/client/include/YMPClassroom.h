// The class list a student device receives (management message 5): the
// class's name, value and flag and its students in message order. Picking a
// student sends the student message through the management service that
// built the list. The list and its students refer to that service weakly: a
// program that keeps a class list does not keep the service alive, and a
// student of a service that is gone selects nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

class YMPManagementServiceImpl;

class YMPStudent
{
public:
    virtual void GetName(std::string& name) const = 0;
    // Selects this student when `id` equals its id byte for byte.
    virtual bool SelectWithID(const std::string& id) = 0;
    // True when the student message was sent.
    virtual bool Select() = 0;
    virtual ~YMPStudent() {}
};

typedef boost::shared_ptr<YMPStudent> YMPStudentPtr;

class YMPClassroom
{
public:
    virtual void GetName(std::string& name) const = 0;
    virtual void GetClassValue(uint32_t& value) const = 0;
    virtual bool GetClassFlag() const = 0;
    virtual void GetStudents(std::vector<YMPStudentPtr>& students) const = 0;
    virtual size_t GetStudentCount() const = 0;
    virtual ~YMPClassroom() {}
};

typedef boost::shared_ptr<YMPClassroom> YMPClassroomPtr;

class YMPStudentImpl : public YMPStudent
{
public:
    YMPStudentImpl(const boost::weak_ptr<YMPManagementServiceImpl>& service, const std::string& name,
                   const std::string& id);

    void GetName(std::string& name) const override { name = m_name; }
    void GetStudentID(std::string& id) const { id = m_id; }
    bool SelectWithID(const std::string& id) override;
    bool Select() override;

private:
    boost::weak_ptr<YMPManagementServiceImpl> m_service;
    std::string m_name;
    std::string m_id;
};

class YMPClassroomImpl : public YMPClassroom
{
public:
    YMPClassroomImpl(const boost::weak_ptr<YMPManagementServiceImpl>& service, const std::string& name,
                     uint32_t classValue, bool classFlag);

    bool AddStudent(const std::string& name, const std::string& id);

    void GetName(std::string& name) const override { name = m_name; }
    void GetClassValue(uint32_t& value) const override { value = m_nClassValue; }
    bool GetClassFlag() const override { return m_bClassFlag; }
    void GetStudents(std::vector<YMPStudentPtr>& students) const override { students = m_students; }
    size_t GetStudentCount() const override { return m_students.size(); }

private:
    boost::weak_ptr<YMPManagementServiceImpl> m_service;
    std::string m_name;
    uint32_t m_nClassValue;
    bool m_bClassFlag;
    std::vector<YMPStudentPtr> m_students;
};
